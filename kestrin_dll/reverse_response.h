// CReverseResponse: the answer of the core's cheque reversal.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_table.h"
#include "python_object.h"
#include "reverse_response_interface.h"
#include "serializible2xml.h"

namespace loyalty {

// Saved and restored through the generic XML form of its one property.
class CReverseResponse : public ulmarsh::CObject,
                         public ulmarsh::CInterfaceImpl<IReverseResponse>,
                         public ulmarsh::CSerializible2XmlImpl<CReverseResponse>,
                         public CPythonObjectImpl<IReverseResponse>
{
public:
    static constexpr const char* TypeId = "414DECF7-DEB4-40b2-94DE-8FC254500295";

    explicit CReverseResponse(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IReverseResponse>(node),
          CSerializible2XmlImpl<CReverseResponse>(node, &m_propertySet),
          CPythonObjectImpl<IReverseResponse>(node, "loyalty::IReverseResponse *")
    {
    }

    ULMARSH_ACCESSORS(REVERSE_RESPONSE_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(REVERSE_RESPONSE_PROPERTIES)
};

}  // namespace loyalty
