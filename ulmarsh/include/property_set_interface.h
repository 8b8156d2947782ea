// IPropertySet: the ordered list of an object's properties.
#pragma once

#include "interface.h"
#include "property_interface.h"

namespace ulmarsh {

class IPropertySet : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IPropertySet";

    // Number of properties.
    virtual unsigned GetCount() = 0;
    // The property at index, in declaration order; owned by the object (no
    // reference involved). NULL for an index not below GetCount.
    virtual IProperty* GetProperty(unsigned index) = 0;
    ~IPropertySet() override {}
};

}  // namespace ulmarsh
