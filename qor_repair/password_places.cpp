#include "password_places.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/secret_setting.h"

namespace qor_repair {

namespace {

// Whether c, beside a password, makes it part of a longer word: a letter, a
// digit, a byte of a UTF-8 character, or one of joining (the characters
// that join a word's parts on that side).
bool Joins(char c, const char* joining)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) != 0 || std::strchr(joining, c) != nullptr;
}

// What joins a word on either side, and after it alone.
constexpr char kJoiningBefore[] = "._-/";
constexpr char kJoiningAfter[] = "._-/:";

bool EndsWith(const std::string& text, const char* end)
{
    const size_t size = std::strlen(end);
    return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

// Whether a URL's query parameter of this name (as written) holds a
// password or a key.
bool NamesPassword(const std::string& written)
{
    std::string name = PercentDecoded(written);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    static const char* const kEnds[] = {"pwd", "passwd", "key", "secret", "token"};
    return IsPasswordName(name) ||
           std::any_of(std::begin(kEnds), std::end(kEnds), [&](const char* end) { return EndsWith(name, end); });
}

}  // namespace

size_t FindPasswordWord(const std::string& text, const std::string& password, size_t from)
{
    if (password.empty()) return std::string::npos;
    for (size_t at = text.find(password, from); at != std::string::npos; at = text.find(password, at + 1)) {
        const size_t end = at + password.size();
        if ((at == 0 || !Joins(text[at - 1], kJoiningBefore)) &&
            (end == text.size() || !Joins(text[end], kJoiningAfter)))
            return at;
    }
    return std::string::npos;
}

std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 1])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(text[at + 2])) != 0) {
            decoded += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

UrlPasswords PasswordsInUrl(const std::string& url)
{
    UrlPasswords found;
    // The authority: after "scheme://", up to its path, query or fragment;
    // its user and password before its last "@".
    const size_t scheme = url.find("://");
    size_t pathAt = 0;
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        pathAt = std::min(url.find_first_of("/?#", start), url.size());
        const size_t at = url.rfind('@', pathAt - 1);
        if (at != std::string::npos && at >= start) {
            const size_t colon = url.find(':', start);
            found.userInfo = colon < at && colon + 1 < at;
        }
    }
    const size_t query = url.find('?', pathAt);
    if (query == std::string::npos) return found;
    const size_t queryEnd = std::min(url.find('#', query), url.size());
    for (size_t start = query + 1; start <= queryEnd;) {
        const size_t end = std::min(url.find_first_of("&;", start), queryEnd);
        const std::string parameter = url.substr(start, end - start);
        const size_t equals = parameter.find('=');
        if (equals != std::string::npos && equals + 1 < parameter.size() && NamesPassword(parameter.substr(0, equals)))
            found.parameters.push_back(parameter.substr(0, equals));
        start = end + 1;
    }
    return found;
}

}  // namespace qor_repair
