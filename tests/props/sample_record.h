// A record of twenty properties declared as one list, as the larger loyalty
// responses are: nothing but the table, the interface and the class frame.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_table.h"
#include "sample_child.h"
#include "serializible2xml.h"

namespace props_test {

#define SAMPLE_RECORD_PROPERTIES(P) \
    P(Text, Card)                   \
    P(Text, Holder)                 \
    P(Text, Status)                 \
    P(Text, Currency)               \
    P(Text, Message)                \
    P(Int, Kind)                    \
    P(Int, Level)                   \
    P(Int, Flags)                   \
    P(Long, Region)                 \
    P(Long, Branch)                 \
    P(Int64, Balance)               \
    P(Int64, Accrued)               \
    P(Int64, Spent)                 \
    P(Int64, Partner)               \
    P(Double, Rate)                 \
    P(Double, Discount)             \
    P(Bool, Blocked)                \
    P(Bool, Virtual)                \
    P(Object<ISampleChild>, Owner)  \
    P(Object<ISampleChild>, Referrer)

class ISampleRecord : public ulmarsh::Interface {
public:
    static constexpr const char* IID = "props_test::ISampleRecord";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_RECORD_PROPERTIES)
};

class CSampleRecord : public ulmarsh::CObject,
                      public ulmarsh::CInterfaceImpl<ISampleRecord>,
                      public ulmarsh::CSerializible2XmlImpl<CSampleRecord> {
public:
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-000000000020";
    static constexpr const char* NAME = "SampleRecord";

    explicit CSampleRecord(ulmarsh::ISysObject* node)
        : CObject(node), CInterfaceImpl<ISampleRecord>(node), CSerializible2XmlImpl<CSampleRecord>(node, &m_propertySet) {}

    ULMARSH_ACCESSORS(SAMPLE_RECORD_PROPERTIES)

private:
    ULMARSH_PROPERTY_SET;
    ULMARSH_PROPERTIES(SAMPLE_RECORD_PROPERTIES)
};

}  // namespace props_test
