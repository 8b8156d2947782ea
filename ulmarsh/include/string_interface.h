#pragma once
// A text and a wide text passed through interfaces.

#include "interface.h"

namespace ulmarsh {

class IString : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IString";

    // The text, never NULL; it belongs to the object and stays valid until the
    // text is set again or the object is destroyed.
    virtual const char* GetString() = 0;
    // Stores a copy of text; NULL stores the empty text.
    virtual void SetString(const char* text) = 0;
    ~IString() override {}
};

class IWString : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IWString";

    // As IString, with wide text.
    virtual const wchar_t* GetString() = 0;
    virtual void SetString(const wchar_t* text) = 0;
    ~IWString() override {}
};

}  // namespace ulmarsh
