// CChequeItem: one cheque position. No XML form of its own: the owning cheque
// writes it.
#pragma once

#include "cheque_item_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"

// One object answers for three versions of the item interface, while the script binding exposes
// IChequeItem alone.
class CChequeItem : public ulmarsh::CObjectEx,
                    public ulmarsh::CInterfaceImpl<loyalty::IChequeItem_1_9>,
                    public ulmarsh::CInterfaceImpl<loyalty::IChequeItem_1_8>,
                    public ulmarsh::CInterfaceImpl<loyalty::IChequeItem>,
                    public CPythonObjectImpl<loyalty::IChequeItem>
{
public:
    static constexpr const char* TypeId = "BA6C3836-4947-46d4-993C-9776C87B2FD8";

    explicit CChequeItem(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<loyalty::IChequeItem_1_9>(node),
          CInterfaceImpl<loyalty::IChequeItem_1_8>(node),
          CInterfaceImpl<loyalty::IChequeItem>(node),
          CPythonObjectImpl<loyalty::IChequeItem>(node, "loyalty::IChequeItem *")
    {
    }

    // Creates the attribute list; without it the position is not created.
    int OnCreate() override
    {
        // The base goes first, and its failure code is returned before any list is made.
        const int result = CObjectEx::OnCreate();
        if (result < 0) return result;
        // The cheque adds attributes straight to this list without creating one, so an item must
        // not exist without it.
        return m_ChequeItemAttr.Create("Collection", this) ? 0 : -1;
    }
    void OnDestroy() override
    {
        // Released before the base is torn down, because the list was created with this object as
        // its parent.
        m_ChequeItemAttr.Release();
        CObjectEx::OnDestroy();
    }

    // The same property list also feeds the table below, so a property is added in one place.
    ULMARSH_ACCESSORS(CHEQUE_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(CHEQUE_ITEM_PROPERTIES)
};
