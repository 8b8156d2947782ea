// The framework exception: a code, a text and a detail.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>

#include "common/windows1251_messages.h"
#include "text_format.h"

namespace ulmarsh {

// Code of a call through an empty interface pointer or an object of the wrong
// type.
constexpr int kErrNullInterface = -401;

// The -401 message, kept in Windows-1251 bytes.
constexpr const char* kNullInterfaceMessage = kNullInterfaceMessage1251;

// Thrown across module boundaries, so its type information must be one and the
// same in every module: default visibility.
class __attribute__((visibility("default"))) CException : public std::runtime_error
{
public:
    CException(int code, const std::string& text, const std::string& detail)
        : std::runtime_error(text + " [ " + detail + " ] "), m_text(text), m_detail(detail), m_code(code)
    {
    }
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override {}

    int GetCode() const { return m_code; }
    const std::string& GetText() const { return m_text; }
    const std::string& GetDetail() const { return m_detail; }

private:
    std::string m_text;
    std::string m_detail;
    int m_code;
};

// Throws CException(code, text, detail) with the detail formatted from fmt;
// a NULL text counts as empty, a NULL fmt gives an empty detail.
[[noreturn]] inline void ThrowException(int code, const char* text, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] inline void ThrowException(int code, const char* text, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string detail = FormatTextV(fmt, args);
    va_end(args);
    throw CException(code, text ? text : "", detail);
}

// The exception of a call through an empty interface pointer.
[[noreturn]] inline void ThrowNullInterface()
{
    ThrowException(kErrNullInterface, kNullInterfaceMessage, nullptr);
}

}  // namespace ulmarsh
