// ICardMapper: replaces a payment card number by SHA-1 digests before it
// leaves the terminal.
#pragma once

#include "interface.h"

namespace loyalty {

class ICardMapper : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ICardMapper";

    // The longest mapped text: 20 digest bytes on each side of the ":", two
    // hexadecimal characters a byte. A buffer for Map holds this and the
    // terminating zero.
    static constexpr int kMaxMappedLength = 2 * 20 + 1 + 2 * 20;

    // Adds prefix to the set of mapped card-number prefixes ("?" stands for
    // any one character; the empty prefix matches every number). 1; a
    // prefix already there changes nothing. 0 for a NULL prefix.
    virtual int AddPrefix(const char* prefix) = 0;
    // Empties the prefix set.
    virtual void ClearPrefixes() = 0;
    // Maps clientId of type clientIdType (2: second magnetic track, cut at
    // its first "="; 5: card number) when its number starts with a prefix of
    // the set: writes "<bin digest>:<number digest>" in upper-case
    // hexadecimal, with its terminating zero, to mapped and returns true.
    // The digest lengths are the configuration's "BinSHALen" and
    // "PanSHALen" (bytes, read on every call, clamped to 0..20). False, with
    // mapped untouched, for any other type, no matching prefix, a number
    // shorter than six characters, or a NULL clientId or mapped.
    virtual bool Map(const char* clientId, int clientIdType, char* mapped) = 0;
    ~ICardMapper() override {}
};

}  // namespace loyalty
