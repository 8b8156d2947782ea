// A base class with properties and a hand-written XML form, as the
// transaction part is to the requests: its writer and reader can be made to
// fail half-way, inside an element of their own.
#pragma once

#include "interface_impl.h"
#include "object.h"
#include "property_table.h"
#include "serializible2xml_interface.h"
#include "xml_navigator.h"

namespace props_test {

#define SAMPLE_BASE_PROPERTIES(P) \
    P(Text, Code, "code", "")     \
    P(Int64, Partner, "Partner", 0)

class ISampleBase : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "props_test::ISampleBase";
    ULMARSH_ABSTRACT_ACCESSORS(SAMPLE_BASE_PROPERTIES)
    // Makes the XML writer and reader fail after they entered their element.
    virtual void SetFailXml(bool fail) = 0;
};

class CSampleBase : public ulmarsh::CObject,
                    public ulmarsh::CInterfaceImpl<ISampleBase>,
                    public ulmarsh::CInterfaceImpl<ulmarsh::ISerializible2Xml>
{
public:
    static constexpr const char* TypeId = "5E0F1C2A-0000-4000-8000-0000000BA5E0";
    static constexpr const char* NAME = "SampleBase";

    explicit CSampleBase(ulmarsh::ISysObject* node)
        : CObject(node), CInterfaceImpl<ISampleBase>(node), CInterfaceImpl<ulmarsh::ISerializible2Xml>(node)
    {
    }

    ULMARSH_ACCESSORS(SAMPLE_BASE_PROPERTIES)
    void SetFailXml(bool fail) override { m_failXml = fail; }

    // "code" on the element, "partner" on a child "Partner".
    int SaveToXml(ulmarsh::IXml* node, int /*flags*/) override
    {
        ulmarsh::CXmlNavigator navigator(node);
        navigator.SetString("code", m_Code.Get());
        navigator.AddChild("Partner");
        if (m_failXml) return -7;
        navigator.SetInt64("id", &m_Partner.Get());
        return 0;
    }
    int LoadFromXml(ulmarsh::IXml* node) override
    {
        ulmarsh::CXmlNavigator navigator(node);
        m_Code.Set(navigator.GetString("code"));
        if (!navigator.FirstChild("Partner")) return 0;
        if (m_failXml) return -7;
        long long partner = 0;
        navigator.GetInt64("id", &partner);
        m_Partner.Set(partner);
        return 0;
    }
    const char* GetClassId() override { return TypeId; }

protected:
    // Protected, so that a derived class's interface can repeat accessors of
    // these properties.
    ULMARSH_PROPERTY_TABLE(SAMPLE_BASE_PROPERTIES)

private:
    bool m_failXml = false;
};

}  // namespace props_test
