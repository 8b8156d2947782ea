// Fuzz target of object XML restore: the input is an object's XML form,
// restored through the real framework's factory, which creates the class its
// "class_id" names from the loyalty module. A restored object is saved again
// in both its forms and, when it is a request, checked by the validator, so
// that whatever the restore let through is read by the code that follows it.
#include <cstddef>
#include <cstdint>

#include "FuzzKit.h"
#include "exception.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"
#include "validate_interface.h"
#include "xml_interface.h"

namespace {

// Bit 0 of the writers' flags: the form written to the client's log.
constexpr int kLoggedForm = 1;

void SaveBack(ulmarsh::IFactory* factory, ulmarsh::ISerializible2Xml* object)
{
    for (const int flags : {0, kLoggedForm}) {
        ulmarsh::SI<ulmarsh::IXml> saved;
        saved.Attach(factory->SaveObjectToXml("Object", object, flags));
        if (saved.Get() != nullptr) saved->GetXmlText(0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test_support::CFrameworkHost& kit = fuzz::Kit();
    const std::string text = fuzz::Text(data, size);
    ulmarsh::SI<ulmarsh::IXml> xml = kit.Create<ulmarsh::IXml>("XmlView");
    if (xml->LoadFromString(text.c_str()) != 0) return 0;

    ulmarsh::SI<ulmarsh::ISerializible2Xml> object;
    object.Attach(kit.Factory()->RestoreObjectFromXml(xml.Get(), nullptr));
    if (object.Get() == nullptr) return 0;
    SaveBack(kit.Factory(), object.Get());

    ulmarsh::SI<loyalty::IValidate> request(object.Get());
    if (request.Get() == nullptr) return 0;
    ulmarsh::SI<loyalty::IValidator> validator = kit.Create<loyalty::IValidator>("Validator");
    try {
        request->Validate(validator.Get());
    } catch (const ulmarsh::CException&) {
        // A request with a collection of the wrong kind: the documented refusal.
    }
    return 0;
}
