// Creators of the framework's log writer and value objects, for the factory's
// registry of built-in classes. Each builds its object on the given node and
// returns it as the interface named in builtin_creators.def, holding one
// reference; what the class's constructor throws passes on.
#pragma once

#include "factory_interface.h"
#include "interface.h"
#include "sys_object_interface.h"

namespace ulmarsh {

#define BUILTIN_CREATOR(creator, typeId, cls, iface) \
    Interface* creator(ISysObject* node);            \
    constexpr const char* creator##TypeId = typeId;
#include "builtin_creators.def"
#undef BUILTIN_CREATOR

}  // namespace ulmarsh
