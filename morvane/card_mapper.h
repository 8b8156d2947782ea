// CCardMapper: the card mapper object, "loyalty::ICardMapper" and
// "ulmarsh::IClonable".
#pragma once

#include <set>
#include <string>

#include "card_mapper_interface.h"
#include "clonable.h"
#include "interface_impl.h"
#include "object_ex.h"

namespace loyalty {

// Holds the prefix set; the digest lengths stay in the configuration and are
// read on every Map, so a changed setting counts from the next call. No lock:
// the client runs one operation at a time and the prefixes are set up
// before requests are written.
class CCardMapper : public ulmarsh::CObjectEx,
                    public ulmarsh::CInterfaceImpl<ICardMapper>,
                    public ulmarsh::CClonableImpl
{
public:
    static constexpr const char* TypeId = "C1303D11-A07D-40A3-925D-728774C23273";

    explicit CCardMapper(ulmarsh::ISysObject* node);

    // ICardMapper
    int AddPrefix(const char* prefix) override;
    void ClearPrefixes() override;
    bool Map(const char* clientId, int clientIdType, char* mapped) override;

    // IClonable: gives target this object's prefixes in place of its own.
    // False, with nothing changed, when target is empty or no card mapper.
    bool CopyTo(const ulmarsh::SI<ulmarsh::Interface>& target) override;

private:
    // Whether number starts with a prefix of the set ("?" matching any one
    // character).
    bool MatchesAPrefix(const std::string& number) const;
    // "<first binLength bytes of SHA-1 of the first six characters>:<first
    // panLength bytes of SHA-1 of number>", upper-case hexadecimal.
    static std::string BuildCardHash(const std::string& number, int binLength, int panLength);
    // A digest length from the configuration, clamped to what SHA-1 yields.
    int DigestLength(const char* attribute);

    std::set<std::string> m_prefixes;
};

}  // namespace loyalty
