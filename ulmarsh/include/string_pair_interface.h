#pragma once
// A name/value pair of texts and of wide texts.

#include "interface.h"

namespace ulmarsh {

class IStringPair : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IStringPair";

    // Getters return the stored text, never NULL; it belongs to the object and
    // stays valid until that text is set again or the object is destroyed.
    // Setters store a copy; NULL stores the empty text.
    virtual const char* GetName() = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetValue() = 0;
    virtual void SetValue(const char* value) = 0;
    ~IStringPair() override {}
};

class IWStringPair : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IWStringPair";

    // As IStringPair, with wide text.
    virtual const wchar_t* GetName() = 0;
    virtual void SetName(const wchar_t* name) = 0;
    virtual const wchar_t* GetValue() = 0;
    virtual void SetValue(const wchar_t* value) = 0;
    ~IWStringPair() override {}
};

}  // namespace ulmarsh
