// The kit's texts are UTF-8; the texts of the system's libraries are in the
// character set of the process's locale, which the host (or the tool) chose:
// the C library's error texts and what gSOAP, Boost and the standard library
// make of them. Every line the kit writes or hands out passes here, so that it
// is UTF-8 whatever the locale. Inline: the object model's log statement and
// error state use it, and their headers serve modules built against the
// installed kit too.
#pragma once

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace locale_text_detail {

inline bool IsAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

// Length of the well-formed UTF-8 character at text (at most left bytes), or
// 0: no overlong form, no surrogate, nothing past U+10FFFF.
inline size_t Utf8CharacterLength(const unsigned char* text, size_t left)
{
    const unsigned char lead = text[0];
    size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // what the second byte may be
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || text[1] < low || text[1] > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80) return 0;
    return length;
}

inline bool IsUtf8(const std::string& text, size_t begin, size_t end)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = begin; at < end;) {
        const size_t length = Utf8CharacterLength(bytes + at, end - at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The locale's character set; empty when it is UTF-8 already.
inline std::string LocaleCharset()
{
    // glibc answers for the calling thread's locale: the one the library's
    // texts were made in.
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0) return std::string();
    return codeset;
}

// bytes, in charset, as UTF-8 appended to out; false (out unchanged) when
// charset does not read them all. One descriptor per call: nothing shared.
inline bool AppendAsUtf8(const std::string& charset, const char* bytes, size_t length, std::string& out)
{
    const iconv_t descriptor = iconv_open("UTF-8", charset.c_str());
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

}  // namespace locale_text_detail

// text with each stretch of bytes above 0x7F that is not UTF-8 read in the
// character set of the calling thread's locale and written in UTF-8. ASCII and
// UTF-8 pass as they are, so a line joining the kit's texts and a system's
// text comes out whole, and a text passed twice stays as it was. A stretch
// the locale's character set does not read either (in the "C" or a UTF-8
// locale, or a byte the set leaves undefined) stays as it is too. Locale
// character sets keep ASCII as it is and write every other character with
// bytes above 0x7F (KOI8-R, CP1251, ISO-8859-5); no process-wide state is
// changed, and threads may call it at once.
inline std::string LocaleTextToUtf8(std::string text)
{
    using namespace locale_text_detail;
    if (IsUtf8(text, 0, text.size())) return text;
    const std::string charset = LocaleCharset();
    if (charset.empty()) return text;
    std::string result;
    result.reserve(text.size() * 2);
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && IsAscii(text[end]) == IsAscii(text[at])) ++end;
        if (IsAscii(text[at]) || IsUtf8(text, at, end) || !AppendAsUtf8(charset, &text[at], end - at, result))
            result.append(text, at, end - at);
        at = end;
    }
    return result;
}
