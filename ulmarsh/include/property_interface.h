// IProperty: one named, typed property of a property set.
#pragma once

namespace ulmarsh {

class IXml;

// A property is a data member of the object that owns it; it is never
// created or deleted through this type.
class IProperty
{
public:
    // Copies this property's value into target. False when target is NULL or
    // a property of another class or kind (target is then unchanged).
    virtual bool CopyTo(IProperty* target) = 0;
    // Writes the value at the cursor element of node: 0 on success, a negative
    // code on failure. The cursor ends where it started, also after a failure.
    virtual int SaveToXml(IXml* node, int flags) = 0;
    // Reads the value from the cursor element of node; results and cursor as
    // for SaveToXml. What is missing from the element is not an error.
    virtual int LoadFromXml(IXml* node) = 0;

protected:
    ~IProperty() {}
};

}  // namespace ulmarsh
