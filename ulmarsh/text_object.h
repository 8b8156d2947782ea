// CTextObject: one text as a framework object; CStringObject and
// CWStringObject differ only in the kind of text.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_set.h"

namespace ulmarsh {

// I is IString or IWString, Property the matching text property kind. The text
// is the property "String" of the object's property set, so the object answers
// "ulmarsh::IPropertySet" and "ulmarsh::IClonable" too. It has no XML form of
// its own.
template <class I, class Property>
class CTextObject : public CObject, public CInterfaceImpl<I>
{
public:
    // The property "String".
    class CStringProperty : public Property
    {
    public:
        explicit CStringProperty(CPropertySetImpl& owner) : Property(owner, "String") {}
    };

    explicit CTextObject(ISysObject* node)
        : CObject(node), CInterfaceImpl<I>(node), m_properties(node), m_string(m_properties)
    {
    }

    // The text, never NULL; "" at first.
    typename Property::GetType GetString() override { return m_string.Get(); }
    // NULL stores the empty text.
    void SetString(typename Property::SetType text) override { m_string.Set(text); }

private:
    CPropertySetImpl m_properties;
    CStringProperty m_string;
};

}  // namespace ulmarsh
