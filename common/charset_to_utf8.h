// One iconv conversion of a text in a known character set to UTF-8. Inline:
// the object model's log statement uses it, and its headers serve modules
// built against the installed kit too.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <string>

// bytes, in charset, as UTF-8 appended to out; false (out unchanged) when
// charset does not read them all. One descriptor per call: nothing shared,
// and nothing logged, so that the log's own path may call it.
inline bool AppendCharsetAsUtf8(const char* charset, const char* bytes, size_t length, std::string& out)
{
    const iconv_t descriptor = iconv_open("UTF-8", charset);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
    std::string converted;
    char* in = const_cast<char*>(bytes);  // iconv does not write its input
    size_t inLeft = length;
    bool ok = true;
    while (ok && inLeft > 0) {
        char buffer[256];
        char* written = buffer;
        size_t room = sizeof buffer;
        ok = iconv(descriptor, &in, &inLeft, &written, &room) != static_cast<size_t>(-1) || errno == E2BIG;
        converted.append(buffer, static_cast<size_t>(written - buffer));
    }
    iconv_close(descriptor);
    if (ok) out += converted;
    return ok;
}
