// IClonable: copying an object into a new or an existing one of its class.
#pragma once

#include "interface.h"
#include "smart_interface.h"

namespace ulmarsh {

class IClonable : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IClonable";

    // A new object created like this one (through the factory) holding a copy
    // of its data, with its own reference; empty when there is no factory or
    // the copy failed. Throws CException -401 when the factory creates
    // nothing.
    virtual SI<Interface> Clone() = 0;
    // Copies this object's data into target, an object of the same class;
    // child objects are copied as clones of their own (where target holds an
    // empty list like the child, that list takes clones of the child's
    // entries instead). False when target is
    // of another class or a child cannot be cloned (what was copied before
    // stays copied). Throws CException -401 when target is empty or has no
    // property set, or when the factory creates no clone of a child.
    virtual bool CopyTo(const SI<Interface>& target) = 0;
    ~IClonable() override {}
};

}  // namespace ulmarsh
