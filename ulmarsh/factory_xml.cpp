// Objects' XML forms, written and read through the configured "XmlView".
#include "factory.h"

#include "_log_client.h"
#include "object_xml_form.h"
#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace ulmarsh {

// The XML object is itself made by CreateObject, with no parent, so "XmlView" is searched for from
// the root node. NULL means that it could not be made or that SaveObjectForm failed.
IXml* CFactory::SaveObjectToXml(const char* elementName, ISerializible2Xml* object, int flags)
{
    Hold guard(*this);
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Сохранение объекта %s в XML представление", TextOrEmpty(elementName));
    SI<IXml> xml;
    xml.Attach(static_cast<IXml*>(CreateObject("XmlView", IXml::IID, nullptr)));
    if (xml.Get() == nullptr) {
        QOR_LOG_ERR("Не удалось создать XML представление объекта");
        return nullptr;
    }
    if (!SaveObjectForm(*this, xml.Get(), elementName, object, flags)) return nullptr;
    IXml* result = xml.Get();
    // xml releases its reference on return, so the caller needs one of its own.
    result->AddRef();
    return result;
}

ISerializible2Xml* CFactory::RestoreObjectFromXml(IXml* xml, Interface* parent)
{
    Hold guard(*this);
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Восстановление объекта из XML представления");
    // The callback makes the object by class id, below parent and without a configuration or
    // OnCreate.
    return RestoreObjectForm(GetLogger(), xml, [&](const char* classId) {
        return static_cast<ISerializible2Xml*>(CreateObjectByClassId(classId, ISerializible2Xml::IID, parent));
    });
}

}  // namespace ulmarsh
