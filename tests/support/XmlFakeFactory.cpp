#include "XmlFakeFactory.h"

#include "builtin_creators.h"
#include "object_interface.h"

namespace test_support {

using ulmarsh::Interface;
using ulmarsh::ISerializible2Xml;
using ulmarsh::IXml;
using ulmarsh::SI;

CXmlFakeFactory::CXmlFakeFactory() {
#define BUILTIN_CREATOR(name, typeId, cls, iface) RegisterClass(typeId, ulmarsh::Create##name);
#include "builtin_creators.def"
#undef BUILTIN_CREATOR
    Configure("XmlView", ulmarsh::kXmlViewTypeId);
}

IXml* CXmlFakeFactory::NewXml() { return static_cast<IXml*>(CreateObject("XmlView", IXml::IID, nullptr)); }

IXml* CXmlFakeFactory::SaveObjectToXml(const char* elementName, ISerializible2Xml* object, int flags) {
    if (elementName != nullptr && failSaveOf == elementName) return nullptr;
    SI<IXml> xml;
    xml.Attach(NewXml());
    if (xml.Get() == nullptr) return nullptr;
    xml->SetRootName(elementName);
    const bool envelope = (flags & 2) == 0;
    if (envelope) {
        xml->SetString("class_id", object->GetClassId());
        xml->SetInt("version", 1);
        xml->AddChild("ObjectData");
    }
    if (object->SaveToXml(xml, flags) < 0) return nullptr;
    if (envelope && !xml->Parent()) return nullptr;
    IXml* result = xml.Get();
    result->AddRef();
    return result;
}

ISerializible2Xml* CXmlFakeFactory::RestoreObjectFromXml(IXml* xml, Interface* parent) {
    int version = 0;
    xml->GetInt("version", &version);
    if (version != 1) return nullptr;
    const char* classId = xml->GetString("class_id");
    SI<ISerializible2Xml> object;
    object.Attach(static_cast<ISerializible2Xml*>(
        CreateByClassId(classId != nullptr ? classId : "", ISerializible2Xml::IID, parent)));
    if (object.Get() == nullptr || !xml->FirstChild("ObjectData")) return nullptr;
    const int loaded = object->LoadFromXml(xml);
    const bool back = xml->Parent();
    if (loaded < 0 || !back) return nullptr;
    ISerializible2Xml* result = object.Get();
    result->AddRef();
    return result;
}

SI<IXml> CXmlFakeFactory::Parse(const std::string& text) {
    SI<IXml> xml;
    xml.Attach(NewXml());
    if (xml->LoadFromString(text.c_str()) < 0) xml.Release();
    return xml;
}

}  // namespace test_support
