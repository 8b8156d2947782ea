// CProperty: the common part of every property kind.
#pragma once

#include "property_interface.h"
#include "property_set.h"

namespace ulmarsh {

// A property has a name and an XML name, the attribute or element it is
// written as (the name itself unless the class's table gives another).
// Constructing a property appends it to its owner's property set, so the
// set's order is the order in which the owner declares its property members.
class CProperty : public IProperty {
public:
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    const char* GetName() const { return m_name; }
    const char* GetXmlName() const { return m_xmlName; }

protected:
    // name and xmlName are text constants of the program; they are not
    // copied. A NULL xmlName is the name.
    CProperty(CPropertySetImpl& owner, const char* name, const char* xmlName = nullptr)
        : m_name(name), m_xmlName(xmlName != nullptr ? xmlName : name) {
        owner.AddProperty(this);
    }
    // Properties are members of their owner, never deleted through a base.
    ~CProperty() {}

    const char* m_name;
    const char* m_xmlName;
};

}  // namespace ulmarsh
