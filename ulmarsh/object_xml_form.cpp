/*
 * Reads one saved form: the version is checked first, then create makes an object for "class_id",
 * and that object loads itself from "ObjectData".
 */
#include "object_xml_form.h"

#include "_log_client.h"
#include "common/text_or_empty.h"
#include "smart_interface.h"

namespace ulmarsh {

ISerializible2Xml* RestoreObjectForm(const log4cplus::Logger& logger, IXml* xml,
                                     const std::function<ISerializible2Xml*(const char* classId)>& create)
{
    auto GetLogger = [&logger]() { return logger; };
    if (xml == nullptr) return nullptr;
    // Stays 0 when GetInt sets nothing, so such a form is refused like one of a wrong version.
    int version = 0;
    xml->GetInt("version", &version);
    if (version != 1) {
        QOR_LOG_ERR("неверная версия XML представления ");
        return nullptr;
    }
    SI<ISerializible2Xml> object;
    // The reference from create is held here, so every early return below releases the object.
    object.Attach(create(TextOrEmpty(xml->GetString("class_id"))));
    if (object.Get() == nullptr) return nullptr;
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
    // The caller's own reference, taken before object drops its one on return.
    ISerializible2Xml* result = object.Get();
    result->AddRef();
    return result;
}

}  // namespace ulmarsh
