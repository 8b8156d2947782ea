// CDiscRule: the discount rule of a deal type, configured as "DiscountRule". A
// new rule holds neither calculation parameters nor a product group.
#pragma once

#include "disc_rule_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

class CDiscRule : public ulmarsh::CObject,
                  public ulmarsh::CInterfaceImpl<IDiscRule>,
                  public ulmarsh::CSerializible2XmlImpl<CDiscRule>,
                  public CPythonObjectImpl<IDiscRule>
{
public:
    static constexpr const char* TypeId = "0A3D3CD8-EE00-495d-8376-4C7533DC1F0E";

    explicit CDiscRule(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IDiscRule>(node),
          CSerializible2XmlImpl<CDiscRule>(node, &m_propertySet),
          CPythonObjectImpl<IDiscRule>(node, "loyalty::IDiscRule *")
    {
    }

    ULMARSH_ACCESSORS(DISC_RULE_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(DISC_RULE_PROPERTIES)
};

}  // namespace loyalty
