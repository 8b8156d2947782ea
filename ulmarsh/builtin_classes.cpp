#include "builtin_classes.h"

#include "builtin_creators.h"
#include "smart_interface.h"
#include "wrapper.h"
#include "xml.h"
#include "xml_interface.h"

namespace ulmarsh {

namespace {

// The XML document object "XmlView", handed out as its IXml.
Interface* CreateXmlView(ISysObject* node)
{
    SI<Interface> object;
    object.Attach(CreateObjectOf<CXml>(node));
    return object->QueryInterface(IXml::IID);
}

} // namespace

// Registered in this order at Init and unregistered in reverse at Shutdown.
const BuiltinClass kBuiltinClasses[] = {
    {kLogWriterTypeId, &CreateLogWriter},
    {"81759927-5688-43fa-AD04-F738724D8BC4", &CreateXmlView},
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
