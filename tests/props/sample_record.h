// A record of twenty properties declared as one list, as the larger loyalty
// responses are: nothing but the table, the interface and the class frame.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_table.h"
#include "sample_child.h"
#include "serializible2xml.h"

namespace props_test {

// Builds a record of twenty properties from one macro list, expanded three times in this header:
// into the interface's accessors, the class's accessors and its property table. An entry gives the
// kind, the name in code, the name in XML and the start value, so adding one here reaches all
// three expansions together. The order of the entries is also the order of the property set and of
// the written XML, so moving an entry changes the saved text.
#define SAMPLE_RECORD_PROPERTIES(P)                  \
    P(Text, Card, "Card", "")                        \
    P(Text, Holder, "Holder", "")                    \
    P(Text, Status, "Status", "")                    \
    P(Text, Currency, "Currency", "")                \
    P(Text, Message, "Message", "")                  \
    P(Int, Kind, "Kind", 0)                          \
    P(Int, Level, "Level", 0)                        \
    P(Int, Flags, "Flags", 0)                        \
    P(Long, Region, "Region", 0)                     \
    P(Long, Branch, "Branch", 0)                     \
    P(Int64, Balance, "Balance", 0)                  \
    P(Int64, Accrued, "Accrued", 0)                  \
    P(Int64, Spent, "Spent", 0)                      \
    P(Int64, Partner, "Partner", 0)                  \
    P(Double, Rate, "Rate", 0.0)                     \
    P(Double, Discount, "Discount", 0.0)             \
    P(Bool, Blocked, "Blocked", false)               \
    P(Bool, Virtual, "Virtual", false)               \
    P(Object<ISampleChild>, Owner, "Owner", nullptr) \
    P(Object<ISampleChild>, Referrer, "Referrer", nullptr)

class ISampleRecord : public ulmarsh::Interface
{
public:
    // The key a caller hands to the factory's CreateObject to get the new object back as this
    // interface.
    static constexpr const char* IID = "props_test::ISampleRecord";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_RECORD_PROPERTIES)
};

class CSampleRecord : public ulmarsh::CObject,
                      public ulmarsh::CInterfaceImpl<ISampleRecord>,
                      public ulmarsh::CSerializible2XmlImpl<CSampleRecord>
{
public:
    // Registered with the factory together with NAME; it differs from the ids of the other
    // classes, as an id has to pick out one class.
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-000000000020";
    static constexpr const char* NAME = "SampleRecord";

    // All three bases get the same node. The serialising base also gets the address of the
    // property set, which is how it reaches the properties without naming them.
    explicit CSampleRecord(ulmarsh::ISysObject* node)
        : CObject(node), CInterfaceImpl<ISampleRecord>(node), CSerializible2XmlImpl<CSampleRecord>(node, &m_propertySet)
    {
    }

    // Has to expand the same list as the interface: an accessor declared there without a body here
    // would leave the class abstract.
    ULMARSH_ACCESSORS(SAMPLE_RECORD_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(SAMPLE_RECORD_PROPERTIES)
};

}  // namespace props_test
