// CDeal: a deal (coupon) of a card.
#pragma once

#include "deal_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Keeps its data in one property table generated from DEAL_PROPERTIES, which also yields the
// accessors. The constructor hands the same node to each base, and gives the XML base the address
// of m_propertySet so that it works on this object's own properties.
class CDeal : public ulmarsh::CObject,
              public ulmarsh::CInterfaceImpl<IDeal>,
              public ulmarsh::CSerializible2XmlImpl<CDeal>,
              public CPythonObjectImpl<IDeal>
{
public:
    static constexpr const char* TypeId = "ADB93B6C-6B79-47ea-8016-A023F41FC323";

    explicit CDeal(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IDeal>(node),
          CSerializible2XmlImpl<CDeal>(node, &m_propertySet),
          CPythonObjectImpl<IDeal>(node, "loyalty::IDeal *")
    {
    }

    ULMARSH_ACCESSORS(DEAL_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(DEAL_PROPERTIES)
};

}  // namespace loyalty
