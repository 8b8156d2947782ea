// CFormOptionsItem: one option of the cardholder form.
#pragma once

#include "form_options_item_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Holds one form option as a set of properties, with XML and script access bound to the same node.
// Unlike a class that owns a collection, it has nothing to set up or tear down, so both lifecycle
// methods do no work.
class CFormOptionsItem : public ulmarsh::CObjectEx,
                         public ulmarsh::CInterfaceImpl<IFormOptionsItem>,
                         public ulmarsh::CSerializible2XmlImpl<CFormOptionsItem>,
                         public CPythonObjectImpl<IFormOptionsItem>
{
public:
    static constexpr const char* TypeId = "05A72F03-7C94-4253-A928-968E34E060D0";

    explicit CFormOptionsItem(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<IFormOptionsItem>(node),
          CSerializible2XmlImpl<CFormOptionsItem>(node, &m_propertySet),
          CPythonObjectImpl<IFormOptionsItem>(node, "loyalty::IFormOptionsItem *")
    {
    }

    // These items log nothing and hold nothing: no logger is bound.
    int OnCreate() override { return 0; }
    // Mirrors OnCreate: a property that needs an object created there would have to be released
    // here.
    void OnDestroy() override {}

    ULMARSH_ACCESSORS(FORM_OPTIONS_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(FORM_OPTIONS_ITEM_PROPERTIES)
};

}  // namespace loyalty
