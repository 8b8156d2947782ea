// Objects' XML forms, written and read through the configured "XmlView".
#include "factory.h"

#include "_log_client.h"

namespace ulmarsh {

// The XML document class and the objects' XML interface are not part of the
// framework yet: no form can be written or read.
IXml* CFactory::SaveObjectToXml(const char* /*elementName*/, ISerializible2Xml* /*object*/, int /*flags*/)
{
    QOR_LOG_ERR("Не удалось создать XML представление объекта");
    return nullptr;
}

ISerializible2Xml* CFactory::RestoreObjectFromXml(IXml* /*xml*/, Interface* /*parent*/)
{
    QOR_LOG_ERR("неверная версия XML представления ");
    return nullptr;
}

} // namespace ulmarsh
