#pragma once
// The classes every factory registers itself at Init, in registration order:
// the rows of builtin_creators.def.
#include "class_forms.h"
#include "factory_interface.h"

#include <cstddef>

namespace ulmarsh {

struct BuiltinClass
{
    const char* typeId;
    Creator creator;
    // What the class offers besides being created (ClassForms).
    unsigned forms;
};

extern const BuiltinClass kBuiltinClasses[];
extern const std::size_t kBuiltinClassCount;

}  // namespace ulmarsh
