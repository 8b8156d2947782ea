// An object with a property of every kind: the base part embedded, one of
// each value kind and a child object, all declared from one table.
#pragma once

#include "sample_base.h"
#include "sample_child.h"

namespace props_test {

#define SAMPLE_ITEM_PROPERTIES(P)    \
    P(Text, Name, "Name", "")        \
    P(Int, Count, "Count", -1)       \
    P(Long, Small, "Small", 0)       \
    P(Int64, Amount, "Amount", 0)    \
    P(Double, Price, "Price", 0.0)   \
    P(Bool, Active, "Active", false) \
    P(Object<ISampleChild>, Child, "Child", nullptr)

class ISampleItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "props_test::ISampleItem";
    // Repeats the base part's code, as the requests repeat the transaction's
    // client identifier.
    ULMARSH_PROPERTY_ABSTRACT(Text, Code)
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_ITEM_PROPERTIES)
};

class CSampleItem : public CSampleBase,
                    public ulmarsh::CInterfaceImpl<ISampleItem>,
                    public ulmarsh::CSerializible2XmlImpl<CSampleItem>
{
public:
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-0000000017E0";
    static constexpr const char* NAME = "SampleItem";

    explicit CSampleItem(ulmarsh::ISysObject* node)
        : CSampleBase(node), CInterfaceImpl<ISampleItem>(node), CSerializible2XmlImpl<CSampleItem>(node, &m_propertySet)
    {
    }

    // Creates its child, as loyalty objects create their collections.
    int OnCreate() override { return m_Child.Create(CSampleChild::NAME, this) ? 0 : -1; }
    void OnDestroy() override { m_Child.Release(); }

    ULMARSH_PROPERTY_ACCESSORS(Text, Code)
    ULMARSH_ACCESSORS(SAMPLE_ITEM_PROPERTIES)

private:
    // Count starts at -1: a start value of its own.
    ULMARSH_DERIVED_PROPERTY_TABLE(CSampleBase, Base, "Base", SAMPLE_ITEM_PROPERTIES)
};

}  // namespace props_test
