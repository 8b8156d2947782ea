// CCardholderInfoItem: one entry of the cardholder's data.
#pragma once

#include "cardholder_info_item_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Keeps one entry as properties expanded from CARDHOLDER_INFO_ITEM_PROPERTIES, which feeds both
// the accessors and the property table; the XML part reads and writes through the same
// m_propertySet. OnCreate and OnDestroy do not call the CObjectEx versions, so creation always
// reports 0, and code added here must not count on the setup those versions do.
class CCardholderInfoItem : public ulmarsh::CObjectEx,
                            public ulmarsh::CInterfaceImpl<ICardholderInfoItem>,
                            public ulmarsh::CSerializible2XmlImpl<CCardholderInfoItem>,
                            public CPythonObjectImpl<ICardholderInfoItem>
{
public:
    static constexpr const char* TypeId = "A3990670-5C8D-4214-9F21-0B9C49BACB1E";

    explicit CCardholderInfoItem(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<ICardholderInfoItem>(node),
          CSerializible2XmlImpl<CCardholderInfoItem>(node, &m_propertySet),
          CPythonObjectImpl<ICardholderInfoItem>(node, "loyalty::ICardholderInfoItem *")
    {
    }

    // These items log nothing and hold nothing: no logger is bound.
    int OnCreate() override { return 0; }
    void OnDestroy() override {}

    ULMARSH_ACCESSORS(CARDHOLDER_INFO_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(CARDHOLDER_INFO_ITEM_PROPERTIES)
};

}  // namespace loyalty
