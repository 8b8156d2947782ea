// A small child object with a generic XML form: what a loyalty item looks
// like when declared from a property table.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_table.h"
#include "serializible2xml.h"

namespace props_test {

// The older interface version has the first properties only.
#define SAMPLE_CHILD_PROPERTIES_V1(P) P(Text, Label, "Label", "")
#define SAMPLE_CHILD_PROPERTIES(P) \
    SAMPLE_CHILD_PROPERTIES_V1(P)  \
    P(Int, Rank, "Rank", 0)

class ISampleChild_V1 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "props_test::ISampleChild_V1";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_CHILD_PROPERTIES_V1)
};

class ISampleChild : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "props_test::ISampleChild";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_CHILD_PROPERTIES)
};

class CSampleChild : public ulmarsh::CObject,
                     public ulmarsh::CInterfaceImpl<ISampleChild_V1>,
                     public ulmarsh::CInterfaceImpl<ISampleChild>,
                     public ulmarsh::CSerializible2XmlImpl<CSampleChild>
{
public:
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-00000000C41D";
    static constexpr const char* NAME = "SampleChild";

    explicit CSampleChild(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<ISampleChild_V1>(node),
          CInterfaceImpl<ISampleChild>(node),
          CSerializible2XmlImpl<CSampleChild>(node, &m_propertySet)
    {
    }

    ULMARSH_ACCESSORS(SAMPLE_CHILD_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(SAMPLE_CHILD_PROPERTIES)
};

}  // namespace props_test
