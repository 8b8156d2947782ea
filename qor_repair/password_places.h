// Where a password stands in a text the move judges: as a word of its own,
// or as a URL holds one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qor_repair {

// The fewest characters of a password the move looks for in what others
// read: a shorter one ("1", "abc") stands as a number or a word in any
// file, and OpenSSL asks no fewer of a key's pass phrase.
inline constexpr size_t kLeastSoughtPassword = 4;

// Where password stands whole in text from from on (npos for nowhere): no
// letter, digit or byte of a UTF-8 character touches it on either side, nor
// one of "._-/", which join a name's, a number's or a path's parts, nor a
// ":" after it, which ends a URL's scheme or a name's prefix. So "https" is
// not found in "https://", "log4cplus" in "log4cplus.rootLogger" or
// "log4cplus::", "1" in "1.4", a password in "site-Xq7secret.log"; a
// password is found in KeyPassword="…", "=…", "# key: …", "pass:…" and a
// URL's "user:…@".
size_t FindPasswordWord(const std::string& text, const std::string& password, size_t from = 0);

// text with each "%" and two hex digits decoded, as a URL's parts are
// written: "p%40ss" is "p@ss".
std::string PercentDecoded(const std::string& text);

// What a URL holds that is a password, whatever its value: a password in
// its user:password@ ("http://loyal:…@proxy:3128/"), and each parameter of
// its query ("?user=loyal&password=…", split at "&" and ";", up to a "#")
// with a value whose name, "%" escapes decoded and letter case aside, says
// a password or a key: the kit's rule of a password's name ("password",
// "pass", "pin" at its end) or "pwd", "passwd", "key", "secret" or "token"
// at its end.
struct UrlPasswords
{
    bool userInfo = false;
    // Each such parameter's name as the URL writes it, in order.
    std::vector<std::string> parameters;

    bool Any() const { return userInfo || !parameters.empty(); }
};
UrlPasswords PasswordsInUrl(const std::string& url);

}  // namespace qor_repair
