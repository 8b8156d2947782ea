/*
 * Turns each row of the built-in class list into a table entry of type identifier, creator and
 * forms, keeping the list's order.
 */
#include "builtin_classes.h"

#include "builtin_creators.h"

namespace ulmarsh {

const BuiltinClass kBuiltinClasses[] = {
#define BUILTIN_CREATOR(name, typeId, cls, iface, forms) {k##name##TypeId, &Create##name, forms},
#include "builtin_creators.def"
#undef BUILTIN_CREATOR
};
// Taken from the array itself, so it follows the list.
const std::size_t kBuiltinClassCount = sizeof kBuiltinClasses / sizeof kBuiltinClasses[0];

}  // namespace ulmarsh
