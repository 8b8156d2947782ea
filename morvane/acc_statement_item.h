// CAccStatementItem: one line of an account statement with its summary
// entries.
#pragma once

#include "acc_statement_item_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

class CAccStatementItem : public ulmarsh::CObject,
                          public ulmarsh::CInterfaceImpl<IAccStatementItem>,
                          public ulmarsh::CSerializible2XmlImpl<CAccStatementItem>,
                          public CPythonObjectImpl<IAccStatementItem>
{
public:
    static constexpr const char* TypeId = "400CE45E-DA25-4017-9892-7B70BF4DD3B8";

    explicit CAccStatementItem(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IAccStatementItem>(node),
          CSerializible2XmlImpl<CAccStatementItem>(node, &m_propertySet),
          CPythonObjectImpl<IAccStatementItem>(node, "loyalty::IAccStatementItem *")
    {
    }

    // Creates the summary list; without it the line is not created.
    int OnCreate() override { return m_Summary.Create("Collection", this) ? 0 : -1; }
    void OnDestroy() override { m_Summary.Release(); }

    ULMARSH_ACCESSORS(ACC_STATEMENT_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(ACC_STATEMENT_ITEM_PROPERTIES)
};

}  // namespace loyalty
