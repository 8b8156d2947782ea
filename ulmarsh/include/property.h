// CProperty: the common part of every property kind.
#pragma once

#include "property_interface.h"
#include "property_set.h"

namespace ulmarsh {

// A property's name is also its XML name. Constructing a property appends it
// to its owner's property set, so the set's order is the order in which the
// owner declares its property members.
class CProperty : public IProperty {
public:
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    const char* GetName() const { return m_name; }

protected:
    // name is a text constant of the program; it is not copied.
    CProperty(CPropertySetImpl& owner, const char* name) : m_name(name) { owner.AddProperty(this); }
    // Properties are members of their owner, never deleted through a base.
    ~CProperty() {}

    const char* m_name;
};

}  // namespace ulmarsh
