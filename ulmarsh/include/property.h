// CProperty: the common part of every property kind.
#pragma once

#include <typeinfo>

#include "property_interface.h"
#include "property_set.h"

namespace ulmarsh {

// A property has a name and an XML name (the name itself unless the class's
// table gives another). As an IProperty it writes and reads itself under its
// name; the class's own generic XML form (CSerializible2XmlImpl), the one the
// store keeps, writes it under its XML name. Constructing a property appends
// it to its owner's property set, so the set's order is the order in which
// the owner declares its property members.
class CProperty : public IProperty
{
public:
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    const char* GetName() const { return m_name; }
    const char* GetXmlName() const { return m_xmlName; }

    // IProperty: the attribute or element of the property's name.
    int SaveToXml(IXml* node, int flags) final { return SaveAs(node, flags, m_name); }
    int LoadFromXml(IXml* node) final { return LoadAs(node, m_name); }

    // The same under the XML name, for the class's own XML form.
    int SaveToClassXml(IXml* node, int flags) { return SaveAs(node, flags, m_xmlName); }
    int LoadFromClassXml(IXml* node) { return LoadAs(node, m_xmlName); }

protected:
    // name and xmlName are text constants of the program; they are not
    // copied. A NULL xmlName is the name.
    CProperty(CPropertySetImpl& owner, const char* name, const char* xmlName = nullptr)
        : m_name(name), m_xmlName(xmlName != nullptr ? xmlName : name)
    {
        owner.AddProperty(this);
    }
    // Properties are members of their owner, never deleted through a base.
    ~CProperty() {}

    // Writes the value as the attribute or element name (a text constant or
    // one of the two names above); results and cursor as IProperty's.
    virtual int SaveAs(IXml* node, int flags, const char* name) = 0;
    virtual int LoadAs(IXml* node, const char* name) = 0;

    const char* m_name;
    const char* m_xmlName;
};

// target as a property of self's class T, NULL when it is none. A clone
// copies a few dozen properties, each to the same member of its copy, whose
// class (the member's own, derived from T) its type alone tells; the full
// cast, which compares class names across modules, looks for T in any other.
template <class T>
T* PropertyLike(const T& self, IProperty* target)
{
    if (target != nullptr && typeid(*target) == typeid(self)) return static_cast<T*>(target);
    return dynamic_cast<T*>(target);
}

}  // namespace ulmarsh
