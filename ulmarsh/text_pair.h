// CTextPair: a name and a value as a framework object; CStringPair and
// CWStringPair differ only in the kind of text.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_set.h"

namespace ulmarsh {

// I is IStringPair or IWStringPair, Property the matching text property
// kind. The texts are the properties "Name", then "Value", of the object's
// property set, so the object answers "ulmarsh::IPropertySet" and
// "ulmarsh::IClonable" too. It has no XML form of its own.
template <class I, class Property>
class CTextPair : public CObject, public CInterfaceImpl<I>
{
public:
    // The property "Name".
    class CNameProperty : public Property
    {
    public:
        explicit CNameProperty(CPropertySetImpl& owner) : Property(owner, "Name") {}
    };
    // The property "Value".
    class CValueProperty : public Property
    {
    public:
        explicit CValueProperty(CPropertySetImpl& owner) : Property(owner, "Value") {}
    };

    explicit CTextPair(ISysObject* node)
        : CObject(node), CInterfaceImpl<I>(node), m_properties(node), m_name(m_properties), m_value(m_properties)
    {
    }

    // Getters return the text, never NULL, "" at first; setters store NULL as
    // the empty text.
    typename Property::GetType GetName() override { return m_name.Get(); }
    void SetName(typename Property::SetType name) override { m_name.Set(name); }
    typename Property::GetType GetValue() override { return m_value.Get(); }
    void SetValue(typename Property::SetType value) override { m_value.Set(value); }

private:
    CPropertySetImpl m_properties;
    CNameProperty m_name;
    CValueProperty m_value;
};

}  // namespace ulmarsh
