// COperSummaryItem: one summary entry of an account statement line.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "oper_summary_item_interface.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// One object offers its properties three ways: through IOperSummaryItem, as XML and to Python. The
// bases do the work, so the class itself holds only the constructor and the property macros.
class COperSummaryItem : public ulmarsh::CObject,
                         public ulmarsh::CInterfaceImpl<IOperSummaryItem>,
                         public ulmarsh::CSerializible2XmlImpl<COperSummaryItem>,
                         public CPythonObjectImpl<IOperSummaryItem>
{
public:
    static constexpr const char* TypeId = "3A735164-A5EC-47e4-9AA4-1933CE613D01";

    // The XML base is given the address of this object's property set, not a copy of it.
    explicit COperSummaryItem(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IOperSummaryItem>(node),
          CSerializible2XmlImpl<COperSummaryItem>(node, &m_propertySet),
          CPythonObjectImpl<IOperSummaryItem>(node, "loyalty::IOperSummaryItem *")
    {
    }

    ULMARSH_ACCESSORS(OPER_SUMMARY_ITEM_PROPERTIES)

private:
    // Takes the same list as the accessors above, so a property is added or removed in
    // OPER_SUMMARY_ITEM_PROPERTIES alone.
    ULMARSH_PROPERTY_TABLE(OPER_SUMMARY_ITEM_PROPERTIES)
};

}  // namespace loyalty
