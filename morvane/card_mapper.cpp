/*
 * Turns a card number or second track into a text of two SHA-1 digests, but only when the number
 * starts with one of the registered prefixes. AddPrefix must therefore come before Map: with an
 * empty set nothing matches and Map returns false. On a false return the caller's buffer is left
 * untouched.
 */
#include "card_mapper.h"

#include <algorithm>
#include <cstring>

#include "common/sha1.h"
#include "common/type_conv.h"

namespace loyalty {

namespace {

constexpr int kTrack2 = 2;
constexpr int kCardNumber = 5;
constexpr int kSha1Length = 20;
// The bank identification part of a card number.
constexpr size_t kBinLength = 6;

std::string Sha1Hex(const std::string& data, int length)
{
    unsigned char digest[kSha1Length];
    Sha1(digest, data.data(), static_cast<int>(data.size()));
    return BytesToHex(digest, length);
}

}  // namespace

CCardMapper::CCardMapper(ulmarsh::ISysObject* node)
    : CObjectEx(node), ulmarsh::CInterfaceImpl<ICardMapper>(node), CClonableImpl(node)
{
}

// Returns 1 also for a prefix already in the set, which keeps a single copy.
int CCardMapper::AddPrefix(const char* prefix)
{
    if (prefix == nullptr) return 0;
    m_prefixes.insert(prefix);
    return 1;
}

void CCardMapper::ClearPrefixes()
{
    m_prefixes.clear();
}

bool CCardMapper::Map(const char* clientId, int clientIdType, char* mapped)
{
    if (clientId == nullptr || mapped == nullptr) return false;
    if (clientIdType != kTrack2 && clientIdType != kCardNumber) return false;
    std::string number(clientId);
    // The second track's card number ends at its field separator.
    if (clientIdType == kTrack2) number = number.substr(0, number.find('='));
    // The bank part's digest is taken over six characters, which a shorter
    // number does not have.
    if (number.size() < kBinLength) return false;
    const int panLength = DigestLength("PanSHALen");
    const int binLength = DigestLength("BinSHALen");
    if (!MatchesAPrefix(number)) return false;
    const std::string text = BuildCardHash(number, binLength, panLength);
    // mapped must have room for two hexadecimal digits per digest byte, the colon and the closing
    // zero: at most 40 + 1 + 40 + 1 = 82 characters.
    std::memcpy(mapped, text.c_str(), text.size() + 1);
    return true;
}

bool CCardMapper::CopyTo(const ulmarsh::SI<ulmarsh::Interface>& target)
{
    ulmarsh::SI<ICardMapper> mapper(target.Get());
    if (mapper.Get() == nullptr) return false;
    // Copied first: the target may be this object.
    const std::set<std::string> prefixes = m_prefixes;
    mapper->ClearPrefixes();
    for (const std::string& prefix : prefixes) mapper->AddPrefix(prefix.c_str());
    return true;
}

// With the prefix "4?1", 4916 matches and 4926 does not. A prefix longer than the number cannot
// match, and an empty one matches every number.
bool CCardMapper::MatchesAPrefix(const std::string& number) const
{
    return std::any_of(m_prefixes.begin(), m_prefixes.end(), [&number](const std::string& prefix) {
        if (prefix.size() > number.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (prefix[i] != '?' && prefix[i] != number[i]) return false;
        return true;
    });
}

std::string CCardMapper::BuildCardHash(const std::string& number, int binLength, int panLength)
{
    return Sha1Hex(number.substr(0, kBinLength), binLength) + ":" + Sha1Hex(number, panLength);
}

int CCardMapper::DigestLength(const char* attribute)
{
    // A setting of 32 becomes 20 and -1 becomes 0; at 0 that side of the colon stays empty.
    return std::clamp(GetIntAttribute(attribute, 0), 0, kSha1Length);
}

}  // namespace loyalty
