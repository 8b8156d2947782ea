// Objects declared from a table written to XML and read back.
#include <gtest/gtest.h>

#include <string>

#include "property_set_interface.h"
#include "sample_fixture.h"
#include "sample_record.h"
#include "serializible2xml_interface.h"

namespace props_test {
namespace {

using ulmarsh::ISerializible2Xml;
using ulmarsh::IXml;
using ulmarsh::SI;

// Checks that objects declared from property tables survive being written to XML and read back.
// Save and Restore go through the factory, which puts an envelope with class id and version around
// ObjectData; tests that call LoadFromXml or SaveToXml themselves work on the element under the
// document's cursor and have to place it first. The other tests fix the edges: missing attributes,
// absent or unknown children, parts that fail half-way and where the cursor stands afterwards.
// Failures are switched on with the base part's SetFailXml and the factory's failSaveOf.
class SerialisationTest : public SampleTest
{
protected:
    // The item's XML form as the factory writes it, as text.
    std::string Save(ISampleItem* item, int flags)
    {
        SI<IXml> xml;
        xml.Attach(factory.SaveObjectToXml("Item", SI<ISerializible2Xml>(item), flags));
        // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
        // function that returns a string. The next line turns the null into an empty text instead.
        EXPECT_NE(nullptr, xml.Get());
        return xml.Get() != nullptr ? xml->GetXmlText(0) : "";
    }

    // An object rebuilt from such a text by the factory.
    SI<ISampleItem> Restore(const std::string& text)
    {
        // The text has to start with an XML declaration, as Save's does, or its Cyrillic would be
        // read as KOI8-R.
        SI<IXml> xml = NewDocument(text.c_str());
        return SI<ISampleItem>(factory.RestoreObjectFromXml(xml, nullptr), true);
    }
};

TEST_F(SerialisationTest, EveryKindRoundTrips)
{
    SI<ISampleItem> source = FilledItem();
    const std::string text = Save(source, 0);
    SI<ISampleItem> copy = Restore(text);
    // Stops here on a null copy, as the lines below go through it.
    ASSERT_NE(nullptr, copy.Get()) << text;

    // Quotes, an ampersand and angle brackets are markup in XML, so this name comes back whole
    // only if the writer escapes them and the reader undoes it.
    EXPECT_STREQ("Кофе \"латте\" & <сливки>", copy->GetName());
    EXPECT_EQ(-17, copy->GetCount());
    EXPECT_EQ(-2000000000, copy->GetSmall());
    EXPECT_EQ(-9000000000000000000LL, copy->GetAmount());
    // An exact comparison holds because 12.25 is written as 12.250000; a value with more than six
    // decimals would come back rounded.
    EXPECT_EQ(12.25, copy->GetPrice());
    EXPECT_TRUE(copy->GetActive());
    // Code and Partner belong to the embedded base part, which is reached by asking the item for
    // its other interface.
    EXPECT_STREQ("K-1", SI<ISampleBase>(copy)->GetCode());
    EXPECT_EQ(1234567890123LL, SI<ISampleBase>(copy)->GetPartner());
    ASSERT_NE(nullptr, copy->GetChild());
    EXPECT_STREQ("child", copy->GetChild()->GetLabel());
    EXPECT_EQ(3, copy->GetChild()->GetRank());
    // Written again, the copy gives the same text.
    EXPECT_EQ(text, Save(copy, 0));
}

TEST_F(SerialisationTest, NullTextReadsBackEmpty)
{
    // Null does not survive the trip: the copy has an empty text, so after a load a caller cannot
    // tell a name that was null from one that was empty.
    SI<ISampleItem> source = FilledItem();
    source->SetName(nullptr);
    SI<ISampleItem> copy = Restore(Save(source, 0));
    ASSERT_NE(nullptr, copy.Get());
    ASSERT_NE(nullptr, copy->GetName());
    EXPECT_STREQ("", copy->GetName());
}

TEST_F(SerialisationTest, PropertiesInDeclarationOrder)
{
    // The whole text is compared, so this fixes the envelope and the number forms as well as the
    // order. Plain values become attributes of ObjectData, while the base part and the child
    // become elements inside it. Base has no class_id because it is part of the item; Child has
    // one, from which the factory creates the object again.
    SI<ISampleItem> item = FilledItem();
    SI<ISampleBase>(item)->SetCode("c");
    item->SetName("n");
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
        "<Item class_id=\"5E0F1C2A-0000-4000-8000-0000000017E0\" version=\"1\">"
        "<ObjectData Name=\"n\" Count=\"-17\" Small=\"-2000000000\" Amount=\"-9000000000000000000\""
        " Price=\"12.250000\" Active=\"1\">"
        "<Base code=\"c\"><Partner id=\"1234567890123\" /></Base>"
        "<Child class_id=\"5E0F1C2A-0000-4000-8000-00000000C41D\" version=\"1\">"
        "<ObjectData Label=\"child\" Rank=\"3\" /></Child>"
        "</ObjectData></Item>",
        Save(item, 0));
}

// What loading an element without a property's attribute gives: the text is
// emptied, int, double and bool are reset, long and long long keep their
// value, an absent child or embedded element leaves the part as it was.
TEST_F(SerialisationTest, MissingAttributes)
{
    SI<ISampleItem> item = FilledItem();
    // Kept as a bare pointer to check identity: the load has to leave this very child in place,
    // not an equal new one.
    ISampleChild* child = item->GetChild();
    // Neither the attribute nor the element belongs to the item; both are passed over and the load
    // still returns 0.
    SI<IXml> xml = NewDocument("<ObjectData unknown=\"1\"><Other/></ObjectData>");
    ASSERT_EQ(0, SI<ISerializible2Xml>(item)->LoadFromXml(xml));

    EXPECT_STREQ("", item->GetName());
    EXPECT_EQ(0, item->GetCount());
    EXPECT_EQ(0.0, item->GetPrice());
    EXPECT_FALSE(item->GetActive());
    // This matches the document's getters: GetLong and GetInt64 leave the caller's variable alone
    // when the attribute is missing, while GetInt, GetDouble and GetBool overwrite it with zero or
    // false.
    EXPECT_EQ(-2000000000, item->GetSmall());
    EXPECT_EQ(-9000000000000000000LL, item->GetAmount());
    EXPECT_EQ(child, item->GetChild());
    EXPECT_STREQ("K-1", SI<ISampleBase>(item)->GetCode());
    EXPECT_EQ("ObjectData", CursorTag(xml));
}

TEST_F(SerialisationTest, PropertiesAfterAMissingEmbeddedElementAreReadFromTheRightElement)
{
    SI<ISampleItem> item = FilledItem();
    // The search for Base finds nothing and has to leave the cursor on ObjectData. Had it strayed
    // into Other, Name would read "wrong" and Count, which Other lacks, would become 0 instead of
    // 4.
    SI<IXml> xml = NewDocument("<ObjectData Name=\"after\" Count=\"4\"><Other Name=\"wrong\"/></ObjectData>");
    ASSERT_EQ(0, SI<ISerializible2Xml>(item)->LoadFromXml(xml));
    EXPECT_STREQ("after", item->GetName());
    EXPECT_EQ(4, item->GetCount());
    EXPECT_STREQ("K-1", SI<ISampleBase>(item)->GetCode());
}

TEST_F(SerialisationTest, EmptyChildWritesNothingAndLoadKeepsTheFreshChild)
{
    // A null child is not carried by the XML: nothing is written for it, and a load that finds no
    // Child element leaves the property as it was. The loaded object therefore keeps the child it
    // was created with, although the source had none.
    SI<ISampleItem> item = FilledItem();
    item->SetChild(nullptr);
    const std::string text = Save(item, 0);
    EXPECT_EQ(std::string::npos, text.find("<Child")) << text;

    SI<ISampleItem> fresh = NewItem();
    ISampleChild* child = fresh->GetChild();
    SI<IXml> xml = NewDocument(text.c_str());
    // The saved root is the envelope Item, while LoadFromXml reads the attributes of the cursor
    // element, so the cursor first steps down to ObjectData.
    ASSERT_TRUE(xml->FirstChild("ObjectData"));
    ASSERT_EQ(0, SI<ISerializible2Xml>(fresh)->LoadFromXml(xml));
    EXPECT_EQ(child, fresh->GetChild());
    EXPECT_STREQ(item->GetName(), fresh->GetName());
}

TEST_F(SerialisationTest, FlagValue2LeavesOutTheEnvelope)
{
    SI<ISampleItem> item = FilledItem();
    const std::string text = Save(item, 2);
    EXPECT_EQ(std::string::npos, text.find("class_id")) << text;
    // The closing quote matters: the XML declaration contains version="1.0", which this search
    // does not match.
    EXPECT_EQ(std::string::npos, text.find("version=\"1\"")) << text;
    EXPECT_EQ(std::string::npos, text.find("ObjectData")) << text;
    EXPECT_NE(std::string::npos, text.find("<Child Label=\"child\" Rank=\"3\" />")) << text;

    // Such a child cannot be restored: loading it empties the property.
    SI<ISampleItem> fresh = NewItem();
    // Without the envelope the attributes sit on the root itself, so no step down to ObjectData is
    // needed here.
    SI<IXml> xml = NewDocument(text.c_str());
    ASSERT_EQ(0, SI<ISerializible2Xml>(fresh)->LoadFromXml(xml));
    // Unlike an absent Child element, which keeps the old child, one that is present without a
    // class_id clears the property, and the load still counts as a success.
    EXPECT_EQ(nullptr, fresh->GetChild());
    EXPECT_STREQ(item->GetName(), fresh->GetName());
}

// The cursor ends where it started after every save and load, also when a
// part fails half-way: the embedded part inside its own element, or a child
// the factory cannot save. The failure is the whole operation's, and nothing
// after the failing part is written or read.
TEST_F(SerialisationTest, CursorComesBackAfterEverySaveAndLoad)
{
    enum Failing
    {
        kNothing,
        kEmbeddedPart,
        kChild
    };
    struct Row
    {
        const char* what;
        Failing failing;
        // True runs SaveToXml, false runs LoadFromXml.
        bool save;
        int result;
    };
    // The embedded part's own code, -7, comes through unchanged, while a child the factory cannot
    // save gives -1.
    const Row rows[] = {
        {"save", kNothing, true, 0},
        {"load", kNothing, false, 0},
        {"save with a failing embedded part", kEmbeddedPart, true, -7},
        {"load with a failing embedded part", kEmbeddedPart, false, -7},
        {"save with a child the factory cannot save", kChild, true, -1},
    };
    for (const Row& row : rows) {
        SI<ISampleItem> item = FilledItem();
        // Both switches are set again for every row, since the factory is shared by all of them
        // and a failure left on would spill into the next row.
        SI<ISampleBase>(item)->SetFailXml(row.failing == kEmbeddedPart);
        factory.failSaveOf = row.failing == kChild ? "Child" : "";
        // The element sits inside another one, so a cursor left a level too high would show as
        // "doc" and one left too low as "Base" or "Partner".
        SI<IXml> xml = NewDocument("<doc><here Name=\"read\"><Base code=\"r\"><Partner id=\"5\"/></Base></here></doc>");
        ASSERT_TRUE(xml->FirstChild("here"));
        SI<ISerializible2Xml> serial(item);

        const int result = row.save ? serial->SaveToXml(xml, 0) : serial->LoadFromXml(xml);
        EXPECT_EQ(row.result, result) << row.what;
        EXPECT_EQ("here", CursorTag(xml)) << row.what;
        const std::string here = xml->GetXmlText(2);
        // The base part is handled before Name and Count, so its failure leaves both unwritten.
        // Count is the one to look for, as the element already had a Name before the save.
        if (row.failing == kEmbeddedPart && row.save) {
            EXPECT_EQ(std::string::npos, here.find("Count=")) << row.what << ": " << here;
        }
        // The document offers Name="read"; the old name still standing shows that the load stopped
        // at the base part.
        if (row.failing == kEmbeddedPart && !row.save) {
            EXPECT_STREQ("Кофе \"латте\" & <сливки>", item->GetName()) << row.what;
        }
        // The failed child must not leave a started Child element behind.
        if (row.failing == kChild) {
            EXPECT_EQ(std::string::npos, here.find("<Child")) << row.what << ": " << here;
        }
    }
}

// A form that would miss a part is not made at all.
TEST_F(SerialisationTest, FactoryRefusesAnObjectWhosePartFails)
{
    SI<ISampleItem> item = FilledItem();
    SI<ISampleBase>(item)->SetFailXml(true);
    SI<IXml> xml;
    xml.Attach(factory.SaveObjectToXml("Item", SI<ISerializible2Xml>(item), 0));
    EXPECT_EQ(nullptr, xml.Get());

    // Turned off again so that the second null can come from the child alone.
    SI<ISampleBase>(item)->SetFailXml(false);
    factory.failSaveOf = "Child";
    xml.Attach(factory.SaveObjectToXml("Item", SI<ISerializible2Xml>(item), 0));
    EXPECT_EQ(nullptr, xml.Get());
}

TEST_F(SerialisationTest, ChildCursorComesBackAfterAFailedRestore)
{
    // Loading is more lenient than saving: a child that cannot be restored clears the property and
    // the load returns 0, whereas a child that cannot be saved fails the whole save with -1.
    SI<ISampleItem> item = NewItem();
    // A child element with an unknown class: the property is emptied.
    SI<IXml> xml =
        NewDocument("<doc><here Name=\"x\"><Child class_id=\"nope\" version=\"1\"><ObjectData/></Child></here></doc>");
    ASSERT_TRUE(xml->FirstChild("here"));
    EXPECT_EQ(0, SI<ISerializible2Xml>(item)->LoadFromXml(xml));
    EXPECT_EQ("here", CursorTag(xml));
    EXPECT_EQ(nullptr, item->GetChild());
    EXPECT_STREQ("x", item->GetName());
}

// A class of twenty properties is one list: its set holds them in list order,
// and its XML form reads and writes each of them in that order.
TEST_F(SerialisationTest, TwentyPropertiesFromOneList)
{
    // The record is created by name below, so its class has to be registered first.
    factory.Add(CSampleRecord::TypeId, CSampleRecord::NAME, &ulmarsh::CreateObjectOf<CSampleRecord>);
    SI<ISampleRecord> record(factory.CreateObject(CSampleRecord::NAME, ISampleRecord::IID, nullptr), true);
    ASSERT_NE(nullptr, record.Get());

// Turns each entry into its name as a string with a comma after it, so the expected names follow
// the list by themselves.
#define SAMPLE_NAME_OF(Kind, Name, XmlName, Start) #Name,
    const char* names[] = {SAMPLE_RECORD_PROPERTIES(SAMPLE_NAME_OF)};
#undef SAMPLE_NAME_OF
    SI<ulmarsh::IPropertySet> set(record);
    // ASSERT, so that the loop below does not ask for properties the set does not have. The number
    // is written out, so a change to the list has to be made here as well.
    ASSERT_EQ(20u, set->GetCount());
    for (unsigned i = 0; i < 20; ++i) {
        EXPECT_STREQ(names[i], dynamic_cast<ulmarsh::CProperty*>(set->GetProperty(i))->GetName());
    }

    // Region and Branch hold the two ends of the 32-bit range and Balance needs more than 32 bits.
    // The doubles fit in six decimals, so the text can come back identical.
    const std::string text =
        "<ObjectData Card=\"1234\" Holder=\"Иванов\" Status=\"A\" Currency=\"643\" Message=\"m\" Kind=\"2\""
        " Level=\"-3\" Flags=\"4\" Region=\"-2147483648\" Branch=\"2147483647\" Balance=\"10000000000\""
        " Accrued=\"-1\" Spent=\"7\" Partner=\"8\" Rate=\"0.125000\" Discount=\"-2.500000\" Blocked=\"1\""
        " Virtual=\"0\">"
        "<Owner class_id=\"5E0F1C2A-0000-4000-8000-00000000C41D\" version=\"1\"><ObjectData Label=\"o\" Rank=\"1\" />"
        "</Owner>"
        "<Referrer class_id=\"5E0F1C2A-0000-4000-8000-00000000C41D\" version=\"1\"><ObjectData Label=\"r\" Rank=\"2\" "
        "/>"
        "</Referrer>"
        "</ObjectData>";
    // The declaration is needed for Holder: a text without one is taken as KOI8-R, and the
    // Cyrillic name would come out garbled.
    SI<IXml> source = NewDocument(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text).c_str());
    ASSERT_EQ(0, SI<ISerializible2Xml>(record)->LoadFromXml(source));
    // Written as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(-2147483647 - 1, record->GetRegion());
    EXPECT_EQ(10000000000LL, record->GetBalance());
    ASSERT_NE(nullptr, record->GetReferrer());
    EXPECT_STREQ("r", record->GetReferrer()->GetLabel());

    SI<IXml> written = NewDocument(nullptr);
    // SaveToXml fills the cursor element but does not name it, so the root gets its name first.
    written->SetRootName("ObjectData");
    ASSERT_EQ(0, SI<ISerializible2Xml>(record)->SaveToXml(written, 0));
    EXPECT_EQ(text, written->GetXmlText(2));
}

TEST_F(SerialisationTest, NoDocumentIsRefused)
{
    // A null document is answered with -1 in both directions.
    SI<ISerializible2Xml> serial(NewItem());
    EXPECT_EQ(-1, serial->SaveToXml(nullptr, 0));
    EXPECT_EQ(-1, serial->LoadFromXml(nullptr));
}

TEST_F(SerialisationTest, ClassIdIsTheClassTypeIdentifier)
{
    // This string is what a saved envelope carries as class_id, so the item and its child each
    // have to report the id of their own class.
    SI<ISampleItem> item = NewItem();
    EXPECT_STREQ(CSampleItem::TypeId, SI<ISerializible2Xml>(item)->GetClassId());
    EXPECT_STREQ(CSampleChild::TypeId, SI<ISerializible2Xml>(item->GetChild())->GetClassId());
}

}  // namespace
}  // namespace props_test
