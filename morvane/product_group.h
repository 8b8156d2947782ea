// CProductGroup: the products, templates and classifiers a deal rule applies
// to.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "product_group_interface.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

class CProductGroup : public ulmarsh::CObject,
                      public ulmarsh::CInterfaceImpl<IProductGroup>,
                      public ulmarsh::CSerializible2XmlImpl<CProductGroup>,
                      public CPythonObjectImpl<IProductGroup>
{
public:
    static constexpr const char* TypeId = "6D5C53F5-E90A-47ec-BB47-07822AAF1559";

    explicit CProductGroup(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IProductGroup>(node),
          CSerializible2XmlImpl<CProductGroup>(node, &m_propertySet),
          CPythonObjectImpl<IProductGroup>(node, "loyalty::IProductGroup *")
    {
    }

    // Creates the three lists; one that cannot be created stays empty and the
    // group is created all the same.
    int OnCreate() override
    {
        m_Products.Create("StringCollection", this);
        m_Templates.Create("StringCollection", this);
        m_Classifiers.Create("Collection", this);
        return 0;
    }
    void OnDestroy() override
    {
        m_Products.Release();
        m_Templates.Release();
        m_Classifiers.Release();
    }

    ULMARSH_ACCESSORS(PRODUCT_GROUP_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(PRODUCT_GROUP_PROPERTIES)
};

}  // namespace loyalty
