#include "python_object_factory.h"

#include "factory_interface.h"
#include "property_set_interface.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"
#include "xml_interface.h"
#include "xml_tree_interface.h"

#include <tinyxml.h>

namespace {

// "loyalty::IAuthRequest *" gives "IAuthRequest": the element the object's
// XML form is saved under.
std::string RootNameOf(const char* typeName)
{
    std::string name = typeName != nullptr ? typeName : "";
    const size_t scope = name.rfind("::");
    if (scope != std::string::npos) name.erase(0, scope + 2);
    const size_t end = name.find_first_of(" *");
    if (end != std::string::npos) name.erase(end);
    return name.empty() ? "Object" : name;
}

}  // namespace

CPythonObjectFactory::CPythonObjectFactory(ulmarsh::ISysObject* node)
    : CObject(node), CInterfaceImpl<IPythonObjectFactory>(node)
{
}

CPythonObjectFactory::~CPythonObjectFactory() {}

bool CPythonObjectFactory::Export(ulmarsh::Interface* object, CScriptObject& out)
{
    ulmarsh::SI<IPythonObject> binding(object);
    if (binding.Get() == nullptr) return false;
    std::lock_guard<std::mutex> exporting(m_exporting);
    struct CTarget
    {
        CScriptObject*& target;
        ~CTarget() { target = nullptr; }
    } target{m_target};
    m_target = &out;
    out = CScriptObject();
    return binding->ExportToScript(this) == 0;
}

int CPythonObjectFactory::Bind(ulmarsh::Interface* pointer, const char* interfaceId, const char* typeName)
{
    if (m_target == nullptr || pointer == nullptr) return -1;
    m_target->interfaceId = interfaceId != nullptr ? interfaceId : "";
    m_target->typeName = typeName != nullptr ? typeName : "";
    ulmarsh::SI<ulmarsh::IXml> document = SaveXml(pointer, RootNameOf(typeName));
    const char* text = document.Get() != nullptr ? document->GetXmlText(0) : nullptr;
    if (text == nullptr || *text == '\0') return 0;
    // Read where they are, not from the text parsed once more.
    ulmarsh::SI<ulmarsh::IXmlTree> tree(document.Get());
    const TiXmlElement* root = tree.Get() != nullptr ? tree->GetRootElement() : nullptr;
    if (root == nullptr) {
        m_target->ReadXml(text);
        return 0;
    }
    m_target->xml = text;
    m_target->ReadElement(*root);
    return 0;
}

ulmarsh::SI<ulmarsh::IXml> CPythonObjectFactory::SaveXml(ulmarsh::Interface* object, const std::string& rootName)
{
    ulmarsh::SI<ulmarsh::IXml> document;
    ulmarsh::IFactory* factory = GetFactory();
    if (factory == nullptr) return document;
    ulmarsh::SI<ulmarsh::ISerializible2Xml> serializable(object);
    if (serializable.Get() != nullptr) {
        document.Attach(factory->SaveObjectToXml(rootName.c_str(), serializable.Get(), 0));
    } else {
        ulmarsh::SI<ulmarsh::IPropertySet> properties(object);
        if (properties.Get() == nullptr) return document;
        document.Attach(static_cast<ulmarsh::IXml*>(factory->CreateObject("XmlView", ulmarsh::IXml::IID, nullptr)));
        if (document.Get() == nullptr) return document;
        document->SetRootName(rootName.c_str());
        for (unsigned i = 0; i < properties->GetCount(); ++i) {
            ulmarsh::IProperty* property = properties->GetProperty(i);
            if (property != nullptr && property->SaveToXml(document.Get(), 0) < 0) return ulmarsh::SI<ulmarsh::IXml>();
        }
    }
    return document;
}
