/*
 * Copies an object into plain script data by having the object's binding call back. Export points
 * m_target at the caller's output and passes this factory to the binding, whose call to Bind fills
 * in the interface id, the type name and the form. WriteForm produces that form through the
 * object's serializer or from its property set. m_target is set only while Export runs, so Bind
 * depends on being called from within it.
 */
#include "python_object_factory.h"

#include "_log_client.h"
#include "func_trace.h"
#include "property_set_interface.h"
#include "saved_form.h"
#include "form_writer.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"

namespace {

// "loyalty::IAuthRequest *" gives "IAuthRequest": the element the object's
// XML form is saved under.
std::string RootNameOf(const char* typeName)
{
    std::string name = typeName != nullptr ? typeName : "";
    // In "a::b::Doc *" the last "::" is at 4, so six characters go, and "Doc *" is then cut at the
    // space to "Doc". NULL or a name left empty becomes "Object".
    const size_t scope = name.rfind("::");
    if (scope != std::string::npos) name.erase(0, scope + 2);
    const size_t end = name.find_first_of(" *");
    if (end != std::string::npos) name.erase(end);
    return name.empty() ? "Object" : name;
}

}  // namespace

CPythonObjectFactory::CPythonObjectFactory(ulmarsh::ISysObject* node)
    : CObjectEx(node), CInterfaceImpl<IPythonObjectFactory>(node)
{
}

CPythonObjectFactory::~CPythonObjectFactory() {}

bool CPythonObjectFactory::Export(ulmarsh::Interface* object, CScriptObject& out)
{
    ulmarsh::SI<IPythonObject> binding(object);
    if (binding.Get() == nullptr) return false;
    std::lock_guard<std::mutex> exporting(m_exporting);
    // Clears m_target on every way out, also when the binding throws. Declared after the lock, it
    // is destroyed first, so the mutex is still held when the target is reset.
    struct CTarget
    {
        CScriptObject*& target;
        ~CTarget() { target = nullptr; }
    } target{m_target};
    m_target = &out;
    // Emptied first, so nothing from an earlier use stays in out if the binding never calls Bind.
    out = CScriptObject();
    return binding->ExportToScript(this) == 0;
}

int CPythonObjectFactory::Bind(ulmarsh::Interface* pointer, const char* interfaceId, const char* typeName)
{
    if (m_target == nullptr || pointer == nullptr) return -1;
    m_target->interfaceId = interfaceId != nullptr ? interfaceId : "";
    m_target->typeName = typeName != nullptr ? typeName : "";
    auto form = std::make_shared<CFormElement>();
    // The form is built aside and attached only when complete. If writing fails, the names are
    // kept, no form is attached and Bind still returns 0.
    if (WriteForm(pointer, RootNameOf(typeName), *form)) m_target->form = std::move(form);
    return 0;
}

bool CPythonObjectFactory::WriteForm(ulmarsh::Interface* object, const std::string& rootName, CFormElement& root)
{
    // The factory's trace of the save, which the form stands in for.
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Сохранение объекта %s в XML представление", rootName.c_str());
    ulmarsh::CFormWriter form(root);
    ulmarsh::SI<ulmarsh::ISerializible2Xml> serializable(object);
    // The serializer takes precedence: when its save fails, the property set is not tried instead.
    if (serializable.Get() != nullptr)
        return ulmarsh::SaveObjectForm(*this, &form, rootName.c_str(), serializable.Get(), 0);
    form.SetRootName(rootName.c_str());
    ulmarsh::SI<ulmarsh::IPropertySet> properties(object);
    if (properties.Get() == nullptr) return false;
    for (unsigned i = 0; i < properties->GetCount(); ++i) {
        ulmarsh::IProperty* property = properties->GetProperty(i);
        if (property != nullptr && property->SaveToXml(&form, 0) < 0) return false;
    }
    return true;
}
