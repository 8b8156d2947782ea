// The round-trip check over table classes in the framework's real factory,
// a class whose hand-written form forgets a property, XML names and start
// values of their own, and the boundary of hand-written forms.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "property_set_interface.h"
#include "sample_fixture.h"
#include "sample_forgetful.h"
#include "sample_partner.h"
#include "sample_record.h"
#include "support/FrameworkFactory.h"
#include "support/LogCapture.h"
#include "support/RoundTrip.h"
#include "support/ThreadLocale.h"

namespace props_test {
namespace {

using test_support::CFrameworkFactory;
using test_support::ClassRow;
using ulmarsh::SI;

// The declaration-order trap (a property set declared after its properties)
// cannot be written any more: the set is declared only together with them.
#if defined(ULMARSH_PROPERTY_SET) || defined(ULMARSH_PROPERTIES)
#error "a property set is declared only by ULMARSH_PROPERTY_TABLE"
#endif

constexpr unsigned kTableForms = ulmarsh::kPropertySet | ulmarsh::kClonable | ulmarsh::kXmlForm;

// The sample classes' map, as a module's class table would give it.
const std::vector<ClassRow> kSampleRows = {
    {CSampleItem::TypeId, kTableForms},    {CSampleChild::TypeId, kTableForms}, {CSampleRecord::TypeId, kTableForms},
    {CSamplePartner::TypeId, kTableForms}, {CSampleBase::TypeId, kTableForms},
};

class RoundTripTest : public ::testing::Test
{
protected:
    RoundTripTest()
        : factory(CFrameworkFactory::Config(std::string("<object name=\"SampleChild\" typeid=\"") +
                                            CSampleChild::TypeId + "\"/>"))
    {
        Register<CSampleItem>();
        Register<CSampleChild>();
        Register<CSampleRecord>();
        Register<CSamplePartner>();
        Register<CSampleBase>();
        Register<CSampleForgetful>();
    }

    template <class C>
    void Register()
    {
        EXPECT_EQ(0, factory->RegisterClass(C::TypeId, &ulmarsh::CreateObjectOf<C>));
    }

    template <class I>
    SI<I> Create(const char* typeId)
    {
        return SI<I>(factory->CreateObjectByClassId(typeId, I::IID, nullptr), true);
    }

    CFrameworkFactory factory;
};

TEST_F(RoundTripTest, TableClassesComeBackWhole)
{
    test_support::ExpectRoundTrips(*factory, kSampleRows);
}

// A hand-written form that leaves a property out fails the check, which
// names the property; a row that names a form the class lacks fails too.
TEST_F(RoundTripTest, FailsOnWhatAClassDoesNotDo)
{
    const ::testing::AssertionResult forgetful =
        test_support::RoundTrip(*factory, {CSampleForgetful::TypeId, kTableForms});
    EXPECT_FALSE(forgetful);
    EXPECT_NE(std::string::npos, std::string(forgetful.message()).find("property Forgotten")) << forgetful.message();
    EXPECT_EQ(std::string::npos, std::string(forgetful.message()).find("property Card")) << forgetful.message();

    const ::testing::AssertionResult noClone =
        test_support::RoundTrip(*factory, {CSampleChild::TypeId, ulmarsh::kPropertySet | ulmarsh::kXmlForm});
    EXPECT_FALSE(noClone);
    EXPECT_NE(std::string::npos, std::string(noClone.message()).find("ulmarsh::IClonable")) << noClone.message();
}

// The XML names and start values come from the table, not from the property
// names and the kinds' zeros.
TEST_F(RoundTripTest, XmlNamesAndStartValuesOfTheTable)
{
    SI<ISamplePartner> partner = Create<ISamplePartner>(CSamplePartner::TypeId);
    ASSERT_NE(nullptr, partner.Get());
    EXPECT_EQ(7, partner->GetPartnerID());
    EXPECT_STREQ("нет", partner->GetLinkClientID());
    EXPECT_EQ(2147483647, partner->GetPosition());
    EXPECT_EQ(-5, partner->GetRegion());
    EXPECT_EQ(0.5, partner->GetRate());
    EXPECT_TRUE(partner->GetOnline());

    partner->SetPartnerID(42);
    partner->SetLinkClientID("L-1");
    SI<ulmarsh::IXml> saved(factory->SaveObjectToXml("Partner", SI<ulmarsh::ISerializible2Xml>(partner).Get(), 2),
                            true);
    ASSERT_NE(nullptr, saved.Get());
    EXPECT_EQ(
        "<Partner partnerid=\"42\" link_clientid=\"L-1\" position=\"2147483647\" region=\"-5\" rate=\"0.500000\""
        " online=\"1\" />",
        std::string(saved->GetXmlText(2)));

    // Read back by the XML names; a property named by its property name is
    // not read.
    SI<ulmarsh::IXml> xml(factory->CreateObject("XmlView", ulmarsh::IXml::IID, nullptr), true);
    ASSERT_EQ(0, xml->LoadFromString("<x partnerid=\"9\" link_clientid=\"K\" PartnerID=\"1\" Position=\"3\"/>"));
    SI<ISamplePartner> read = Create<ISamplePartner>(CSamplePartner::TypeId);
    ASSERT_EQ(0, SI<ulmarsh::ISerializible2Xml>(read)->LoadFromXml(xml.Get()));
    EXPECT_EQ(9, read->GetPartnerID());
    EXPECT_STREQ("K", read->GetLinkClientID());
    EXPECT_EQ(0, read->GetPosition());  // a missing int reads as 0
    EXPECT_EQ(-5, read->GetRegion());   // a missing long keeps its value
}

// A property on its own (IProperty) writes and reads its own name; only
// the class's form uses the table's XML names.
TEST_F(RoundTripTest, PropertiesAloneUseTheirOwnNames)
{
    SI<ISamplePartner> partner = Create<ISamplePartner>(CSamplePartner::TypeId);
    ASSERT_NE(nullptr, partner.Get());
    partner->SetPartnerID(42);
    SI<ulmarsh::IPropertySet> properties(partner);
    SI<ulmarsh::IXml> xml(factory->CreateObject("XmlView", ulmarsh::IXml::IID, nullptr), true);
    xml->SetRootName("x");
    for (unsigned i = 0; i < properties->GetCount(); ++i)
        EXPECT_EQ(0, properties->GetProperty(i)->SaveToXml(xml.Get(), 0));
    EXPECT_EQ(
        "<x PartnerID=\"42\" LinkClientID=\"нет\" Position=\"2147483647\" Region=\"-5\" Rate=\"0.500000\""
        " Online=\"1\" />",
        std::string(xml->GetXmlText(2)));

    ASSERT_EQ(0, xml->LoadFromString("<x partnerid=\"9\" PartnerID=\"1\" LinkClientID=\"K\"/>"));
    SI<ulmarsh::IPropertySet> read(Create<ISamplePartner>(CSamplePartner::TypeId));
    for (unsigned i = 0; i < read->GetCount(); ++i) EXPECT_EQ(0, read->GetProperty(i)->LoadFromXml(xml.Get()));
    EXPECT_EQ(1, SI<ISamplePartner>(read)->GetPartnerID());
    EXPECT_STREQ("K", SI<ISamplePartner>(read)->GetLinkClientID());
}

// What a hand-written form throws becomes -1 with one ERR line, the
// exception's text alone ("неизвестная ошибка" for what is no standard
// exception), and the cursor is back where the form found it.
TEST_F(RoundTripTest, BoundaryOfAHandWrittenForm)
{
    SI<ISampleForgetful> object = Create<ISampleForgetful>(CSampleForgetful::TypeId);
    ASSERT_NE(nullptr, object.Get());
    SI<ulmarsh::IXml> xml(factory->CreateObject("XmlView", ulmarsh::IXml::IID, nullptr), true);
    ASSERT_EQ(0, xml->LoadFromString("<doc><here/></doc>"));
    ASSERT_TRUE(xml->FirstChild("here"));

    const std::pair<ISampleForgetful::Throw, const char*> cases[] = {
        {ISampleForgetful::kStandard, "сбой записи"},
        {ISampleForgetful::kOther, "неизвестная ошибка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        object->SetThrow(c.first);
        test_support::CLogCapture log;
        EXPECT_EQ(-1, SI<ulmarsh::ISerializible2Xml>(object)->SaveToXml(xml.Get(), 0));
        ASSERT_EQ(1u, log.Lines().size()) << log.All();
        EXPECT_EQ(ulmarsh::LOG_ERR, log.Lines()[0].level);
        EXPECT_EQ(c.second, log.Lines()[0].text);
        EXPECT_EQ("here", CursorTag(xml.Get()));
    }

    test_support::CLogCapture log;
    EXPECT_EQ(-1, SI<ulmarsh::ISerializible2Xml>(object)->LoadFromXml(nullptr));
    ASSERT_EQ(1u, log.Lines().size()) << log.All();
    EXPECT_EQ(test_support::kNullInterfaceRussian, log.Lines()[0].text);
}

}  // namespace
}  // namespace props_test
