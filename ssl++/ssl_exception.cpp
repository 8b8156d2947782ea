/*
 * Turns the calling thread's OpenSSL error queue into text for exception messages, consuming up to
 * two entries each time.
 */
#include "ssl_exception.h"

#include <openssl/err.h>

#include "common/system_text.h"

namespace sslpp {

std::string GetOpensslErrorText()
{
    std::string text;
    if (const unsigned long error = ERR_get_error()) {
        char buffer[1024] = "";
        ERR_error_string_n(error, buffer, sizeof buffer);
        // A system error's reason is the C library's text.
        text = LocaleTextToUtf8(buffer);
    }
    const char* file = nullptr;
    int line = 0;
    // ERR_get_error has already removed the oldest entry, so this takes the next one; with a
    // single queued error nothing is appended.
    if (ERR_get_error_all(&file, &line, nullptr, nullptr, nullptr) != 0 && file != nullptr)
        text += std::string(" ") + file + "\\" + std::to_string(line);
    return text;
}

CSSLException::CSSLException(const std::string& message)
    : std::runtime_error(message + " [" + GetOpensslErrorText() + " ]")
{
}

}  // namespace sslpp
