#pragma once
// Lists of texts and of wide texts.

#include "interface.h"

namespace ulmarsh {

class IStringCollection : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IStringCollection";

    // Appends a copy of text; NULL appends the empty text.
    virtual void Add(const char* text) = 0;
    // Removes every text.
    virtual void Clear() = 0;
    // The text at index (from 0), owned by the list and valid until the list
    // changes; NULL for an index outside 0..GetCount()-1.
    virtual const char* GetAt(int index) = 0;
    // Number of texts.
    virtual int GetCount() = 0;
    ~IStringCollection() override {}
};

class IWStringCollection : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IWStringCollection";

    // As IStringCollection, with wide text.
    virtual void Add(const wchar_t* text) = 0;
    virtual void Clear() = 0;
    virtual const wchar_t* GetAt(int index) = 0;
    virtual int GetCount() = 0;
    ~IWStringCollection() override {}
};

}  // namespace ulmarsh
