// CFmtCardInfoItem: one formatted fact about a card. No XML form of its own:
// the owning response writes it.
#pragma once

#include "fmt_card_info_item_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"

class CFmtCardInfoItem : public ulmarsh::CObjectEx,
                         public ulmarsh::CInterfaceImpl<loyalty::IFmtCardInfoItem>,
                         public CPythonObjectImpl<loyalty::IFmtCardInfoItem>
{
public:
    static constexpr const char* TypeId = "7B7D1FF3-9DAD-49d0-9849-FF63F9C6C35A";

    explicit CFmtCardInfoItem(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<loyalty::IFmtCardInfoItem>(node),
          CPythonObjectImpl<loyalty::IFmtCardInfoItem>(node, "loyalty::IFmtCardInfoItem *")
    {
    }

    ULMARSH_ACCESSORS(FMT_CARD_INFO_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(FMT_CARD_INFO_ITEM_PROPERTIES)
};
