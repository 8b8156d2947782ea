#pragma once
// The classes every factory registers itself at Init, in registration order.
#include "factory_interface.h"

#include <cstddef>

namespace ulmarsh {

struct BuiltinClass {
    const char* typeId;
    Creator creator;
};

extern const BuiltinClass kBuiltinClasses[];
extern const std::size_t kBuiltinClassCount;

} // namespace ulmarsh
