// A table class whose XML names and start values are not its property names
// and the kinds' zeros, as the requests write "partnerid" for PartnerID.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_table.h"
#include "serializible2xml.h"

namespace props_test {

#define SAMPLE_PARTNER_PROPERTIES(P)              \
    P(Int64, PartnerID, "partnerid", 7)           \
    P(Text, LinkClientID, "link_clientid", "нет") \
    P(Int, Position, "position", 2147483647)      \
    P(Long, Region, "region", -5)                 \
    P(Double, Rate, "rate", 0.5)                  \
    P(Bool, Online, "online", true)

class ISamplePartner : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "props_test::ISamplePartner";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_PARTNER_PROPERTIES)
};

class CSamplePartner : public ulmarsh::CObject,
                       public ulmarsh::CInterfaceImpl<ISamplePartner>,
                       public ulmarsh::CSerializible2XmlImpl<CSamplePartner>
{
public:
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-0000000DA27E";
    static constexpr const char* NAME = "SamplePartner";

    explicit CSamplePartner(ulmarsh::ISysObject* node)
        : CObject(node),
          CInterfaceImpl<ISamplePartner>(node),
          CSerializible2XmlImpl<CSamplePartner>(node, &m_propertySet)
    {
    }

    ULMARSH_ACCESSORS(SAMPLE_PARTNER_PROPERTIES)

private:
    ULMARSH_PROPERTY_TABLE(SAMPLE_PARTNER_PROPERTIES)
};

}  // namespace props_test
