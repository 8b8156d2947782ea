// Creators of the framework's log writer, XML document object and value objects, for the factory's
// registry of built-in classes. Each builds its object on the given node and
// returns it as the interface named in builtin_creators.def, holding one
// reference; what the class's constructor throws passes on.
#pragma once

#include "factory_interface.h"
#include "interface.h"
#include "sys_object_interface.h"

namespace ulmarsh {

#define BUILTIN_CREATOR(name, typeId, cls, iface, forms) \
    Interface* Create##name(ISysObject* node);           \
    constexpr const char* k##name##TypeId = typeId;
#include "builtin_creators.def"
#undef BUILTIN_CREATOR

}  // namespace ulmarsh
