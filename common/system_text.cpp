#include "common/system_text.h"

#include <langinfo.h>
#include <netdb.h>

#include <cstring>

#include "common/charset_to_utf8.h"

std::string LocaleTextToUtf8(const std::string& text)
{
    // glibc answers for the calling thread's locale: the one the library's
    // text was made in.
    const char* charset = nl_langinfo(CODESET);
    if (charset == nullptr || std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "ANSI_X3.4-1968") == 0)
        return text;
    std::string utf8;
    return AppendCharsetAsUtf8(charset, text.data(), text.size(), utf8) ? utf8 : text;
}

std::string ErrnoText(int error)
{
    char buffer[256];
    return LocaleTextToUtf8(strerror_r(error, buffer, sizeof buffer));
}

std::string GaiErrorText(int code)
{
    return LocaleTextToUtf8(gai_strerror(code));
}
