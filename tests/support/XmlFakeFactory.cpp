/*
 * Connects the framework's built-in creators and object form code to the fake factory. Saving
 * fills a fresh document from NewXml; restoring gives the form code a callback that creates
 * objects by class id. Documents are made under the name "XmlView", which the constructor must
 * have configured first.
 */
#include "XmlFakeFactory.h"

#include "builtin_creators.h"
#include "object_interface.h"
#include "object_xml_form.h"

namespace test_support {

using ulmarsh::Interface;
using ulmarsh::ISerializible2Xml;
using ulmarsh::IXml;
using ulmarsh::SI;

CXmlFakeFactory::CXmlFakeFactory()
{
// Turns each row of the .def file into one RegisterClass call; only the row's name and type id are
// used.
#define BUILTIN_CREATOR(name, typeId, cls, iface, forms) RegisterClass(typeId, ulmarsh::Create##name);
#include "builtin_creators.def"
#undef BUILTIN_CREATOR
    Configure("XmlView", ulmarsh::kXmlViewTypeId);
}

IXml* CXmlFakeFactory::NewXml()
{
    return static_cast<IXml*>(CreateObject("XmlView", IXml::IID, nullptr));
}

IXml* CXmlFakeFactory::SaveObjectToXml(const char* elementName, ISerializible2Xml* object, int flags)
{
    if (elementName != nullptr && failSaveOf == elementName) return nullptr;
    SI<IXml> xml;
    xml.Attach(NewXml());
    if (xml.Get() == nullptr || !ulmarsh::SaveObjectForm(Logger(), xml.Get(), elementName, object, flags)) {
        return nullptr;
    }
    IXml* result = xml.Get();
    // The smart pointer gives up its reference on return, so the caller's is added first.
    result->AddRef();
    return result;
}

ISerializible2Xml* CXmlFakeFactory::RestoreObjectFromXml(IXml* xml, Interface* parent)
{
    return ulmarsh::RestoreObjectForm(Logger(), xml, [&](const char* classId) {
        return static_cast<ISerializible2Xml*>(CreateByClassId(classId, ISerializible2Xml::IID, parent));
    });
}

log4cplus::Logger CXmlFakeFactory::Logger()
{
    return log4cplus::Logger::getInstance("Factory");
}

SI<IXml> CXmlFakeFactory::Parse(const std::string& text)
{
    SI<IXml> xml;
    xml.Attach(NewXml());
    if (xml->LoadFromString(text.c_str()) < 0) xml.Release();
    return xml;
}

}  // namespace test_support
