// printf-style formatting into a std::string of exactly the formatted length.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace ulmarsh {

// Measures first and then formats, so there is no length limit. A NULL format
// or one that formats to nothing (or fails) gives the empty text.
inline std::string FormatTextV(const char* fmt, va_list args)
{
    if (fmt == nullptr) return std::string();
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (n <= 0) return std::string();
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
