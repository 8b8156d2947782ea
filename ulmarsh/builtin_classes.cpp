#include "builtin_classes.h"

#include "builtin_creators.h"

namespace ulmarsh {

// Registered in this order at Init and unregistered in reverse at Shutdown.
const BuiltinClass kBuiltinClasses[] = {
    {kLogWriterTypeId, &CreateLogWriter},
    {kXmlViewTypeId, &CreateXmlView},
    {kObjectCollectionTypeId, &CreateObjectCollection},
    {kStringObjectTypeId, &CreateStringObject},
    {kStringPairTypeId, &CreateStringPair},
    {kStringCollectionTypeId, &CreateStringCollection},
    {kWStringObjectTypeId, &CreateWStringObject},
    {kWStringPairTypeId, &CreateWStringPair},
    {kWStringCollectionTypeId, &CreateWStringCollection},
};
const std::size_t kBuiltinClassCount = sizeof kBuiltinClasses / sizeof kBuiltinClasses[0];

} // namespace ulmarsh
