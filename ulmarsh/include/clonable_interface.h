// IClonable: copying an object into a new or an existing one of its class.
#pragma once

#include "interface.h"
#include "smart_interface.h"

namespace ulmarsh {

class IClonable : public Interface {
public:
    static constexpr const char* IID = "ulmarsh::IClonable";

    // A new object created like this one (through the factory) holding a copy
    // of its data, with its own reference; empty when there is no factory or
    // the copy failed. Throws CException -401 when the factory creates
    // nothing.
    virtual SI<Interface> Clone() = 0;
    // Copies this object's data into target, an object of the same class.
    // False when target is of another class (what was copied before the
    // mismatch stays copied). Throws CException -401 when target is empty or
    // has no property set.
    virtual bool CopyTo(const SI<Interface>& target) = 0;
    ~IClonable() override {}
};

}  // namespace ulmarsh
