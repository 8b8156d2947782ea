// Loyalty-like objects of the test module "plinthprobe": a card with an XML
// form and a script binding, its items, an operation with a property set and
// a binding but no XML form (as the core's stored operation), and an object
// with an XML form but no binding.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "object_collection_interface.h"
#include "property_table.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace plinth_test {

// Each entry gives type, accessor name, quoted name and default. The list is expanded three times
// per class: in the interface, in the accessors and in the property table, so a property added
// here reaches them together. CProbeItem and CProbeUnbound share this list.
#define PROBE_ITEM_PROPERTIES(P) P(Text, Name, "name", "") P(Int64, Price, "price", 0)
// Both object properties start null. script_form_test fills them by name from its kChildren and
// kEntries tables; an object property added here but not there is skipped by the filling and stays
// null.
#define PROBE_CARD_PROPERTIES(P)                           \
    P(Text, Pan, "pan", "")                                \
    P(Text, Holder, "holder", "")                          \
    P(Int, Level, "level", 0)                              \
    P(Object<IProbeItem>, Favourite, "Favourite", nullptr) \
    P(Object<ulmarsh::IObjectCollection>, Items, "Items", nullptr)
// Request is typed as the bare Interface, so it can hold an object of another module; the form
// test puts an AuthRequest there.
#define PROBE_OPERATION_PROPERTIES(P) \
    P(Text, OperType, "OperType", "") \
    P(Int, ErrorCode, "ErrorCode", 0) \
    P(Object<ulmarsh::Interface>, Request, "Request", nullptr)

class IProbeItem : public ulmarsh::Interface
{
public:
    // Both CProbeItem and CProbeUnbound implement this interface, so its id does not tell which
    // class is behind a pointer.
    static constexpr const char* IID = "plinth_test::IProbeItem";
    ULMARSH_ABSTRACT_ACCESSORS(PROBE_ITEM_PROPERTIES)
};

class IProbeCard : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "plinth_test::IProbeCard(1.0)";
    ULMARSH_ABSTRACT_ACCESSORS(PROBE_CARD_PROPERTIES)
};

class IProbeOperation : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "plinth_test::IProbeOperation";
    ULMARSH_ABSTRACT_ACCESSORS(PROBE_OPERATION_PROPERTIES)
};

class CProbeItem : public ulmarsh::CObject,
                   public ulmarsh::CInterfaceImpl<IProbeItem>,
                   public ulmarsh::CSerializible2XmlImpl<CProbeItem>
{
public:
    // script_form_test repeats this identifier as text in its configuration under "ProbeItem";
    // change both together.
    static constexpr const char* TypeId = "91A7E000-0000-4000-8000-000000000001";
    // Bases are built before the class's own members, so the XML base may keep the address of
    // m_propertySet but must not read through it in its constructor.
    explicit CProbeItem(ulmarsh::ISysObject* node)
        : CObject(node), CInterfaceImpl<IProbeItem>(node), CSerializible2XmlImpl<CProbeItem>(node, &m_propertySet)
    {
    }
    ULMARSH_ACCESSORS(PROBE_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(PROBE_ITEM_PROPERTIES)
};

class CProbeCard : public ulmarsh::CObject,
                   public ulmarsh::CInterfaceImpl<IProbeCard>,
                   public ulmarsh::CSerializible2XmlImpl<CProbeCard>,
                   public CPythonObjectImpl<IProbeCard>
{
public:
    static constexpr const char* TypeId = "91A7E000-0000-4000-8000-000000000002";
    // The form test cuts its root element name out of the type name given to the binding:
    // "plinth_test::IProbeCard *" loses everything up to the last "::" and from the first space
    // on, leaving "IProbeCard". A new type name must keep that shape.
    explicit CProbeCard(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IProbeCard>(node),
          CSerializible2XmlImpl<CProbeCard>(node, &m_propertySet),
          CPythonObjectImpl<IProbeCard>(node, "plinth_test::IProbeCard *")
    {
    }
    ULMARSH_ACCESSORS(PROBE_CARD_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(PROBE_CARD_PROPERTIES)
};

// With no XML base, the form test cannot save this object whole and instead saves its properties
// one by one into an empty document.
class CProbeOperation : public ulmarsh::CObject,
                        public ulmarsh::CInterfaceImpl<IProbeOperation>,
                        public CPythonObjectImpl<IProbeOperation>
{
public:
    static constexpr const char* TypeId = "91A7E000-0000-4000-8000-000000000003";
    explicit CProbeOperation(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<IProbeOperation>(node),
          CPythonObjectImpl<IProbeOperation>(node, "plinth_test::IProbeOperation *")
    {
    }
    ULMARSH_ACCESSORS(PROBE_OPERATION_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(PROBE_OPERATION_PROPERTIES)
};

// Same data as an item, but nothing for scripts.
class CProbeUnbound : public ulmarsh::CObject,
                      public ulmarsh::CInterfaceImpl<IProbeItem>,
                      public ulmarsh::CSerializible2XmlImpl<CProbeUnbound>
{
public:
    static constexpr const char* TypeId = "91A7E000-0000-4000-8000-000000000004";
    explicit CProbeUnbound(ulmarsh::ISysObject* node)
        : CObject(node), CInterfaceImpl<IProbeItem>(node), CSerializible2XmlImpl<CProbeUnbound>(node, &m_propertySet)
    {
    }
    ULMARSH_ACCESSORS(PROBE_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(PROBE_ITEM_PROPERTIES)
};

}  // namespace plinth_test
