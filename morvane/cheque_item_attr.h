// CChequeItemAttr: one name/value attribute of a cheque position.
#pragma once

#include "cheque_item_attr_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Adds no creation or teardown steps to the base's. Inside a cheque, the name and value are
// written and read by CCheque itself through the accessors, not by the generic XML form.
class CChequeItemAttr : public ulmarsh::CObjectEx,
                        public ulmarsh::CInterfaceImpl<IChequeItemAttr>,
                        public ulmarsh::CSerializible2XmlImpl<CChequeItemAttr>,
                        public CPythonObjectImpl<IChequeItemAttr>
{
public:
    static constexpr const char* TypeId = "862CB627-3FA8-49fc-B4BE-2D324E97087C";

    // The XML base gets a pointer to the property set, so its generic form works from that set and
    // not from named fields.
    explicit CChequeItemAttr(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<IChequeItemAttr>(node),
          CSerializible2XmlImpl<CChequeItemAttr>(node, &m_propertySet),
          CPythonObjectImpl<IChequeItemAttr>(node, "loyalty::IChequeItemAttr *")
    {
    }

    ULMARSH_ACCESSORS(CHEQUE_ITEM_ATTR_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(CHEQUE_ITEM_ATTR_PROPERTIES)
};

}  // namespace loyalty
