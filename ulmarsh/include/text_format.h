// printf-style formatting into a std::string of exactly the formatted length.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace ulmarsh {

// No length limit. A NULL format or one that formats to nothing (or fails)
// gives the empty text.
inline std::string FormatTextV(const char* fmt, va_list args)
{
    if (fmt == nullptr) return std::string();
    // Most texts (log lines) fit here and are written once; a longer one is
    // written again at its length.
    char buffer[512];
    va_list first;
    va_copy(first, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, first);
    va_end(first);
    if (n <= 0) return std::string();
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), fmt, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

inline std::string FormatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string FormatText(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = FormatTextV(fmt, args);
    va_end(args);
    return text;
}

}  // namespace ulmarsh
