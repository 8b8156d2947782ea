// CDealType: a type of deal, owning its rule tree: each rule its product group
// and calculation parameters.
#pragma once

#include "deal_type_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

class CDealType : public ulmarsh::CObject,
                  public ulmarsh::CInterfaceImpl<IDealType>,
                  public ulmarsh::CSerializible2XmlImpl<CDealType>,
                  public CPythonObjectImpl<IDealType>
{
public:
    static constexpr const char* TypeId = "3047E925-A4CE-446c-8D8E-288FEA6C0D97";

    explicit CDealType(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IDealType>(node),
          CSerializible2XmlImpl<CDealType>(node, &m_propertySet),
          CPythonObjectImpl<IDealType>(node, "loyalty::IDealType *")
    {
    }

    // Creates both rule lists; one that cannot be created stays empty and the
    // deal type is created all the same.
    int OnCreate() override
    {
        m_CondRules.Create("Collection", this);
        m_DiscRules.Create("Collection", this);
        return 0;
    }
    void OnDestroy() override
    {
        m_DiscRules.Release();
        m_CondRules.Release();
    }

    ULMARSH_ACCESSORS(DEAL_TYPE_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(DEAL_TYPE_PROPERTIES)
};

}  // namespace loyalty
