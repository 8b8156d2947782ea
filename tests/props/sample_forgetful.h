// A class with a hand-written XML form that leaves out one of its
// properties: what the round-trip check must catch. Its form runs inside the
// boundary helper, and can be made to throw half-way.
#pragma once

#include <stdexcept>

#include "boundary.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "property_table.h"
#include "serializible2xml_interface.h"

namespace props_test {

#define SAMPLE_FORGETFUL_PROPERTIES(P) \
    P(Text, Card, "card", "")          \
    P(Int, Kind, "kind", 0)            \
    P(Text, Forgotten, "forgotten", "")

class ISampleForgetful : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "props_test::ISampleForgetful";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_FORGETFUL_PROPERTIES)
    // What the writer throws once it is inside its element "Card".
    enum Throw
    {
        kNothing,
        kStandard,
        kOther
    };
    virtual void SetThrow(Throw what) = 0;
};

class CSampleForgetful : public ulmarsh::CObjectEx,
                         public ulmarsh::CInterfaceImpl<ISampleForgetful>,
                         public ulmarsh::CInterfaceImpl<ulmarsh::ISerializible2Xml>
{
public:
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-00000000F06E";
    static constexpr const char* NAME = "SampleForgetful";

    explicit CSampleForgetful(ulmarsh::ISysObject* node)
        : CObjectEx(node), CInterfaceImpl<ISampleForgetful>(node), CInterfaceImpl<ulmarsh::ISerializible2Xml>(node)
    {
    }

    ULMARSH_ACCESSORS(SAMPLE_FORGETFUL_PROPERTIES)
    void SetThrow(Throw what) override { m_throw = what; }

    // "number" on a child element "Card", "kind" on the element; Forgotten is
    // left out.
    int SaveToXml(ulmarsh::IXml* node, int /*flags*/) override
    {
        return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
            xml.SetInt("kind", m_Kind.Get());
            xml.AddChild("Card");
            if (m_throw == kStandard) throw std::runtime_error("сбой записи");
            if (m_throw == kOther) throw 7;
            xml.SetString("number", m_Card.Get());
            return 0;
        });
    }
    int LoadFromXml(ulmarsh::IXml* node) override
    {
        return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
            int kind = 0;
            xml.GetInt("kind", &kind);
            m_Kind.Set(kind);
            if (xml.FirstChild("Card")) m_Card.Set(xml.GetString("number"));
            return 0;
        });
    }
    const char* GetClassId() override { return TypeId; }

private:
    ULMARSH_PROPERTY_TABLE(SAMPLE_FORGETFUL_PROPERTIES)
    Throw m_throw = kNothing;
};

}  // namespace props_test
