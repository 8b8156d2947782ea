// Objects' XML forms, written and read through the configured "XmlView".
#include "factory.h"

#include "_log_client.h"
#include "common/linux/ScopedLock.h"
#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace ulmarsh {

IXml* CFactory::SaveObjectToXml(const char* elementName, ISerializible2Xml* object, int flags)
{
    CScopedLock guard(&lock);
    CFuncTrace trace(GetLogger(), __FILE__, __LINE__, false);
    trace.Enter("Сохранение объекта %s в XML представление", Text(elementName));
    SI<IXml> xml;
    xml.Attach(static_cast<IXml*>(CreateObject("XmlView", IXml::IID, nullptr)));
    if (xml.Get() == nullptr) {
        QOR_LOG_ERR("Не удалось создать XML представление объекта");
        return nullptr;
    }
    if (object == nullptr) {
        QOR_LOG_ERR("%s", "");
        return nullptr;
    }
    const bool envelope = (flags & 2) == 0;
    xml->SetRootName(Text(elementName));
    if (envelope) {
        xml->SetString("class_id", Text(object->GetClassId()));
        xml->SetInt("version", 1);
        xml->AddChild("ObjectData");
    }
    if (object->SaveToXml(xml.Get(), flags) < 0 || (envelope && !xml->Parent())) {
        QOR_LOG_ERR("%s", "");
        return nullptr;
    }
    IXml* result = xml.Get();
    result->AddRef();
    return result;
}

ISerializible2Xml* CFactory::RestoreObjectFromXml(IXml* xml, Interface* parent)
{
    CScopedLock guard(&lock);
    CFuncTrace trace(GetLogger(), __FILE__, __LINE__, false);
    trace.Enter("Восстановление объекта из XML представления");
    if (xml == nullptr)
        return nullptr;
    int version = 0;
    xml->GetInt("version", &version);
    if (version != 1) {
        QOR_LOG_ERR("неверная версия XML представления ");
        return nullptr;
    }
    SI<ISerializible2Xml> object;
    object.Attach(static_cast<ISerializible2Xml*>(
        CreateObjectByClassId(Text(xml->GetString("class_id")), ISerializible2Xml::IID, parent)));
    if (object.Get() == nullptr)
        return nullptr;
    if (!xml->FirstChild("ObjectData")) {
        QOR_LOG_ERR("Не найдены данные объекта");
        return nullptr;
    }
    if (object->LoadFromXml(xml) < 0) {
        // Back on the form's element, as after a successful restore.
        xml->Parent();
        QOR_LOG_ERR("Неверный формат XML представления");
        return nullptr;
    }
    if (!xml->Parent()) {
        QOR_LOG_ERR("%s", "");
        return nullptr;
    }
    ISerializible2Xml* result = object.Get();
    result->AddRef();
    return result;
}

} // namespace ulmarsh
