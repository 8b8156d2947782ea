#include "builtin_classes.h"

namespace ulmarsh {

// Filled as the framework's own classes arrive.
const BuiltinClass kBuiltinClasses[] = {{nullptr, nullptr}};
const std::size_t kBuiltinClassCount = 0;

} // namespace ulmarsh
