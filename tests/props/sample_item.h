// An object with a property of every kind: the base part embedded, one of
// each value kind and a child object, all declared from one table.
#pragma once

#include "sample_base.h"
#include "sample_child.h"

namespace props_test {

#define SAMPLE_ITEM_PROPERTIES(P) \
    P(Text, Name)                 \
    P(Int, Count)                 \
    P(Long, Small)                \
    P(Int64, Amount)              \
    P(Double, Price)              \
    P(Bool, Active)               \
    P(Object<ISampleChild>, Child)

// Repeats the accessors of the base part's code, as the requests repeat
// those of the transaction's client identifier.
#define SAMPLE_ITEM_BASE_ACCESSORS(P) P(Text, Code)

class ISampleItem : public ulmarsh::Interface {
public:
    static constexpr const char* IID = "props_test::ISampleItem";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_ITEM_BASE_ACCESSORS)
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_ITEM_PROPERTIES)
};

class CSampleItem : public CSampleBase,
                    public ulmarsh::CInterfaceImpl<ISampleItem>,
                    public ulmarsh::CSerializible2XmlImpl<CSampleItem> {
public:
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-0000000017E0";
    static constexpr const char* NAME = "SampleItem";

    explicit CSampleItem(ulmarsh::ISysObject* node)
        : CSampleBase(node),
          CInterfaceImpl<ISampleItem>(node),
          CSerializible2XmlImpl<CSampleItem>(node, &m_propertySet) {
        m_Count.Set(-1);  // a start value of its own
    }

    // Creates its child, as loyalty objects create their collections.
    int OnCreate() override { return m_Child.Create(CSampleChild::NAME, this) ? 0 : -1; }
    void OnDestroy() override { m_Child.Release(); }

    ULMARSH_ACCESSORS(SAMPLE_ITEM_BASE_ACCESSORS)
    ULMARSH_ACCESSORS(SAMPLE_ITEM_PROPERTIES)

private:
    ULMARSH_PROPERTY_SET;
    ULMARSH_EMBEDDED_PROPERTY(CSampleBase, Base);
    ULMARSH_PROPERTIES(SAMPLE_ITEM_PROPERTIES)
};

}  // namespace props_test
