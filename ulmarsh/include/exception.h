// The framework exception: a code, a text and a detail.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>

#include "text_format.h"

namespace ulmarsh {

// Code of a call through an empty interface pointer or an object of the wrong
// type.
constexpr int kErrNullInterface = -401;

// The -401 message, kept in Windows-1251 bytes: "попытка вызова метода для
// интерфейса равного NULL либо неверный тип объекта".
constexpr const char* kNullInterfaceMessage =
    "\xEF\xEE\xEF\xFB\xF2\xEA\xE0 \xE2\xFB\xE7\xEE\xE2\xE0 \xEC\xE5\xF2\xEE\xE4\xE0 "
    "\xE4\xEB\xFF \xE8\xED\xF2\xE5\xF0\xF4\xE5\xE9\xF1\xE0 \xF0\xE0\xE2\xED\xEE\xE3\xEE "
    "NULL \xEB\xE8\xE1\xEE \xED\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xF2\xE8\xEF "
    "\xEE\xE1\xFA\xE5\xEA\xF2\xE0";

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
