// CWStrProperty: a wide-text property, kept in XML as KOI8-R bytes.
#pragma once

#include <string>

#include "property.h"

namespace ulmarsh {

class CWStrProperty : public CProperty
{
public:
    // Accessor types of the accessor convention.
    typedef const wchar_t* GetType;
    typedef const wchar_t* SetType;

    CWStrProperty(CPropertySetImpl& owner, const char* name) : CProperty(owner, name) {}

    // The stored text, never NULL; valid until the next Set or the owner's end.
    const wchar_t* Get() const { return m_value.c_str(); }
    // Stores a copy of value; NULL stores the empty text.
    void Set(const wchar_t* value) { m_value = value != nullptr ? value : L""; }

    // Target must be a wide-text property too.
    bool CopyTo(IProperty* target) override;

protected:
    // The attribute name, in KOI8-R; 0.
    int SaveAs(IXml* node, int flags, const char* name) override;
    // A missing attribute reads as the empty text; 0.
    int LoadAs(IXml* node, const char* name) override;

private:
    std::wstring m_value;
};

}  // namespace ulmarsh
