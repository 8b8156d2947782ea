// CIssuedDeal: a deal to be issued to a card.
#pragma once

#include "interface_impl.h"
#include "issued_deal_interface.h"
#include "object_ex.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// A plain property holder: accessors and property table are both expanded from
// ISSUED_DEAL_PROPERTIES, so a property added to that list gains its accessors and its place in
// the XML form together. Nothing is checked here; CIssueDealRequest::Validate judges the type and
// the dates.
class CIssuedDeal : public ulmarsh::CObjectEx,
                    public ulmarsh::CInterfaceImpl<IIssuedDeal>,
                    public ulmarsh::CSerializible2XmlImpl<CIssuedDeal>,
                    public CPythonObjectImpl<IIssuedDeal>
{
public:
    static constexpr const char* TypeId = "EE2E28CC-2FB6-4df9-B510-FBD25452D204";

    explicit CIssuedDeal(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<IIssuedDeal>(node),
          CSerializible2XmlImpl<CIssuedDeal>(node, &m_propertySet),
          CPythonObjectImpl<IIssuedDeal>(node, "loyalty::IIssuedDeal *")
    {
    }

    ULMARSH_ACCESSORS(ISSUED_DEAL_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(ISSUED_DEAL_PROPERTIES)
};

}  // namespace loyalty
