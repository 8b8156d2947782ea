// CEventItem: one event of an answer.
#pragma once

#include "event_item_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"
#include "serializible2xml.h"

// Holds one event as a set of properties reachable through typed accessors, generic XML and
// script. It sits outside namespace loyalty, so the interface is named with its namespace
// throughout.
class CEventItem : public ulmarsh::CObjectEx,
                   public ulmarsh::CInterfaceImpl<loyalty::IEventItem>,
                   public ulmarsh::CSerializible2XmlImpl<CEventItem>,
                   public CPythonObjectImpl<loyalty::IEventItem>
{
public:
    static constexpr const char* TypeId = "98A9D010-9C03-4f82-B4B9-DC2B09CACA42";

    explicit CEventItem(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<loyalty::IEventItem>(node),
          CSerializible2XmlImpl<CEventItem>(node, &m_propertySet),
          CPythonObjectImpl<loyalty::IEventItem>(node, "loyalty::IEventItem *")
    {
    }

    ULMARSH_ACCESSORS(EVENT_ITEM_PROPERTIES)

private:
    // Built from the same list as the accessors above, so a property added to
    // EVENT_ITEM_PROPERTIES reaches both.
    ULMARSH_PROPERTY_TABLE(EVENT_ITEM_PROPERTIES)
};
