// CCondRule: the condition rule of a deal type, configured as "ConditionRule".
// A new rule holds no product group: whoever builds it sets one.
#pragma once

#include "cond_rule_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

class CCondRule : public ulmarsh::CObject,
                  public ulmarsh::CInterfaceImpl<ICondRule>,
                  public ulmarsh::CSerializible2XmlImpl<CCondRule>,
                  public CPythonObjectImpl<ICondRule>
{
public:
    static constexpr const char* TypeId = "94E49091-31CB-408a-85C1-57F6C6FE14E2";

    explicit CCondRule(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<ICondRule>(node),
          CSerializible2XmlImpl<CCondRule>(node, &m_propertySet),
          CPythonObjectImpl<ICondRule>(node, "loyalty::ICondRule *")
    {
    }

    ULMARSH_ACCESSORS(COND_RULE_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(COND_RULE_PROPERTIES)
};

}  // namespace loyalty
