// CStrProperty: a text property.
#pragma once

#include <string>

#include "property.h"
#include "xml_interface.h"

namespace ulmarsh {

class CStrProperty : public CProperty
{
public:
    // Accessor types of the accessor convention.
    typedef const char* GetType;
    typedef const char* SetType;

    // The property starts with the text start (NULL: empty); a NULL xmlName
    // is the name.
    CStrProperty(CPropertySetImpl& owner, const char* name, const char* xmlName = nullptr, const char* start = "")
        : CProperty(owner, name, xmlName)
    {
        // Most start empty, an object has a dozen, and objects are made by
        // the dozen per operation: nothing is copied for them.
        if (start != nullptr && *start != '\0') m_value = start;
    }

    // The stored text, never NULL; valid until the next Set or the owner's end.
    const char* Get() const { return m_value.c_str(); }
    // Stores a copy of value; NULL stores the empty text.
    void Set(const char* value) { m_value = value != nullptr ? value : ""; }
    const std::string& Value() const { return m_value; }

    // Target must be a text property too.
    bool CopyTo(IProperty* target) override
    {
        CStrProperty* other = PropertyLike(*this, target);
        if (other == nullptr) return false;
        other->m_value = m_value;
        return true;
    }

protected:
    int SaveAs(IXml* node, int /*flags*/, const char* name) override
    {
        node->SetString(name, m_value.c_str());
        return 0;
    }

    // A missing attribute reads as the empty text.
    int LoadAs(IXml* node, const char* name) override
    {
        const char* text = node->GetString(name);
        m_value = text != nullptr ? text : "";
        return 0;
    }

private:
    std::string m_value;
};

}  // namespace ulmarsh
