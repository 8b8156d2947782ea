// CPaymentItem: one payment means with its amount.
#pragma once

#include "interface_impl.h"
#include "object_ex.h"
#include "payment_item_interface.h"
#include "python_object.h"
#include "serializible2xml.h"

// Joins a payment's property storage to its interface, XML and Python forms. It stands outside
// namespace loyalty, which is why IPaymentItem is written with its namespace throughout.
class CPaymentItem : public ulmarsh::CObjectEx,
                     public ulmarsh::CInterfaceImpl<loyalty::IPaymentItem>,
                     public ulmarsh::CSerializible2XmlImpl<CPaymentItem>,
                     public CPythonObjectImpl<loyalty::IPaymentItem>
{
public:
    // A row for this class in morvane_classes.def must give the same text, letter case included,
    // or the static_assert in CMorvaneModule stops the build.
    static constexpr const char* TypeId = "CF0E0EB3-2956-43f3-B54A-A53AA244AB8B";

    explicit CPaymentItem(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<loyalty::IPaymentItem>(node),
          CSerializible2XmlImpl<CPaymentItem>(node, &m_propertySet),
          CPythonObjectImpl<loyalty::IPaymentItem>(node, "loyalty::IPaymentItem *")
    {
    }

    ULMARSH_ACCESSORS(PAYMENT_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(PAYMENT_ITEM_PROPERTIES)
};
