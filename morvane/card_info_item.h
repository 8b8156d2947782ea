// CCardInfoItem: one fact about a card. No XML form of its own: the owning
// response writes it.
#pragma once

#include "card_info_item_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"

class CCardInfoItem : public ulmarsh::CObjectEx,
                      public ulmarsh::CInterfaceImpl<loyalty::ICardInfoItem>,
                      public CPythonObjectImpl<loyalty::ICardInfoItem>
{
public:
    static constexpr const char* TypeId = "41877FB1-2C6C-4a50-9856-8837B6A2CFAC";

    explicit CCardInfoItem(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<loyalty::ICardInfoItem>(node),
          CPythonObjectImpl<loyalty::ICardInfoItem>(node, "loyalty::ICardInfoItem *")
    {
    }

    ULMARSH_ACCESSORS(CARD_INFO_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(CARD_INFO_ITEM_PROPERTIES)
};
