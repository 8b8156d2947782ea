// Texts and pairs as framework objects: their values, their property sets,
// cloning, and the interfaces their creators hand out.
#include <type_traits>

#include <gtest/gtest.h>

#include "builtin_creators.h"
#include "hello_texts.h"
#include "log_writer_interface.h"
#include "object_collection_interface.h"
#include "property.h"
#include "property_set_interface.h"
#include "serializible2xml_interface.h"
#include "string_collection_interface.h"
#include "string_interface.h"
#include "string_object.h"
#include "string_pair.h"
#include "string_pair_interface.h"
#include "support/FakeSysObject.h"
#include "support/XmlFakeFactory.h"
#include "wstring_object.h"
#include "wstring_pair.h"

using ulmarsh::SI;

namespace {

// Each property is a nested class of its object that fixes only the name.
template <class Property, class Kind>
constexpr bool kIsKind = std::is_base_of<Kind, Property>::value;
// These checks run at compile time: a property derived from the wrong text kind stops the build
// and names the property in the message.
static_assert(kIsKind<ulmarsh::CStringObject::CStringProperty, ulmarsh::CStrProperty>, "String");
static_assert(kIsKind<ulmarsh::CStringPair::CNameProperty, ulmarsh::CStrProperty>, "Name");
static_assert(kIsKind<ulmarsh::CStringPair::CValueProperty, ulmarsh::CStrProperty>, "Value");
static_assert(kIsKind<ulmarsh::CWStringObject::CStringProperty, ulmarsh::CWStrProperty>, "wide String");
static_assert(kIsKind<ulmarsh::CWStringPair::CNameProperty, ulmarsh::CWStrProperty>, "wide Name");
static_assert(kIsKind<ulmarsh::CWStringPair::CValueProperty, ulmarsh::CWStrProperty>, "wide Value");

using values_test::kHelloKoi8;
using values_test::kHelloWide;

// GoogleTest builds a new fixture for each test, so every test starts with its own factory.
// Objects held by locals of a test body are released before that factory is destroyed.
class ValueObjectsTest : public ::testing::Test
{
protected:
    test_support::CXmlFakeFactory factory;
};

// Three rounds over the same four objects: the initial state, a stored value, then null. Getters
// must give an empty text rather than null, since callers use the result as a string directly.
TEST_F(ValueObjectsTest, TextsStartEmptyAndStoreNullAsEmpty)
{
    SI<ulmarsh::IString> text = factory.Create<ulmarsh::IString>(ulmarsh::kStringObjectTypeId);
    SI<ulmarsh::IWString> wide = factory.Create<ulmarsh::IWString>(ulmarsh::kWStringObjectTypeId);
    SI<ulmarsh::IStringPair> pair = factory.Create<ulmarsh::IStringPair>(ulmarsh::kStringPairTypeId);
    SI<ulmarsh::IWStringPair> wpair = factory.Create<ulmarsh::IWStringPair>(ulmarsh::kWStringPairTypeId);

    EXPECT_STREQ("", text->GetString());
    EXPECT_STREQ(L"", wide->GetString());
    EXPECT_STREQ("", pair->GetName());
    EXPECT_STREQ("", pair->GetValue());
    EXPECT_STREQ(L"", wpair->GetName());
    EXPECT_STREQ(L"", wpair->GetValue());

    text->SetString("text");
    wide->SetString(kHelloWide);
    // Name and value get different texts, so a pair that mixed up its two fields would fail below.
    pair->SetName("name");
    pair->SetValue("value");
    wpair->SetName(L"name");
    wpair->SetValue(kHelloWide);
    EXPECT_STREQ("text", text->GetString());
    EXPECT_STREQ(kHelloWide, wide->GetString());
    EXPECT_STREQ("name", pair->GetName());
    EXPECT_STREQ("value", pair->GetValue());
    EXPECT_STREQ(L"name", wpair->GetName());
    EXPECT_STREQ(kHelloWide, wpair->GetValue());

    text->SetString(nullptr);
    wide->SetString(nullptr);
    pair->SetValue(nullptr);
    wpair->SetName(nullptr);
    EXPECT_STREQ("", text->GetString());
    EXPECT_STREQ(L"", wide->GetString());
    // Only the value was set to null, so the name must still be there: clearing one half of a pair
    // leaves the other alone.
    EXPECT_STREQ("name", pair->GetName());
    EXPECT_STREQ("", pair->GetValue());
    EXPECT_STREQ(L"", wpair->GetName());
}

// The names of an object's properties, in the order of its property set.
std::vector<std::string> PropertyNames(ulmarsh::Interface* object)
{
    // The smart pointer asks the object for its IPropertySet interface and holds a reference while
    // the names are read.
    SI<ulmarsh::IPropertySet> set(object);
    std::vector<std::string> names;
    for (unsigned i = 0; i < set->GetCount(); ++i)
        names.push_back(dynamic_cast<ulmarsh::CProperty*>(set->GetProperty(i))->GetName());
    return names;
}

// The order matters as well as the names: other tests here address the properties of a pair by
// index, with 0 for Name and 1 for Value.
TEST_F(ValueObjectsTest, TextsAndPairsArePropertySets)
{
    const std::vector<std::string> text = {"String"};
    const std::vector<std::string> pair = {"Name", "Value"};
    EXPECT_EQ(text, PropertyNames(factory.Create<ulmarsh::IString>(ulmarsh::kStringObjectTypeId)));
    EXPECT_EQ(text, PropertyNames(factory.Create<ulmarsh::IWString>(ulmarsh::kWStringObjectTypeId)));
    EXPECT_EQ(pair, PropertyNames(factory.Create<ulmarsh::IStringPair>(ulmarsh::kStringPairTypeId)));
    EXPECT_EQ(pair, PropertyNames(factory.Create<ulmarsh::IWStringPair>(ulmarsh::kWStringPairTypeId)));
}

TEST_F(ValueObjectsTest, CloneOfAPairIsAnIndependentCopy)
{
    SI<ulmarsh::IStringPair> pair = factory.Create<ulmarsh::IStringPair>(ulmarsh::kStringPairTypeId);
    pair->SetName("Terminal");
    pair->SetValue("42");
    // Cloning is reached through IClonable, and the result is then held by the pair interface, so
    // the copy must offer the same interface as its source.
    SI<ulmarsh::IStringPair> copy(SI<ulmarsh::IClonable>(pair)->Clone());
    ASSERT_NE(nullptr, copy.Get());
    EXPECT_NE(pair.Get(), copy.Get());
    EXPECT_STREQ("Terminal", copy->GetName());
    EXPECT_STREQ("42", copy->GetValue());
    // Changing the copy and then reading the original shows that the two share no storage: the
    // copy holds 43 while the original stays at 42.
    copy->SetValue("43");
    EXPECT_STREQ("42", pair->GetValue());

    SI<ulmarsh::IWString> wide = factory.Create<ulmarsh::IWString>(ulmarsh::kWStringObjectTypeId);
    wide->SetString(kHelloWide);
    SI<ulmarsh::IWString> wideCopy(SI<ulmarsh::IClonable>(wide)->Clone());
    ASSERT_NE(nullptr, wideCopy.Get());
    EXPECT_STREQ(kHelloWide, wideCopy->GetString());
}

// Sends a wide pair through XML property by property, without the pair itself being serializable.
// The element must hold KOI8 bytes under the property names, and loading must turn them back into
// the same wide text.
TEST_F(ValueObjectsTest, WideTextPropertiesAreKoi8InXml)
{
    SI<ulmarsh::IWStringPair> pair = factory.Create<ulmarsh::IWStringPair>(ulmarsh::kWStringPairTypeId);
    pair->SetName(L"greeting");
    pair->SetValue(kHelloWide);
    SI<ulmarsh::IXml> xml = factory.Parse("<pair/>");
    SI<ulmarsh::IPropertySet> properties(pair);
    // Each property writes itself under its own name into the current element; 0 means success.
    for (unsigned i = 0; i < properties->GetCount(); ++i) EXPECT_EQ(0, properties->GetProperty(i)->SaveToXml(xml, 0));
    EXPECT_STREQ("greeting", xml->GetString("Name"));
    EXPECT_STREQ(kHelloKoi8, xml->GetString("Value"));

    SI<ulmarsh::IWStringPair> loaded = factory.Create<ulmarsh::IWStringPair>(ulmarsh::kWStringPairTypeId);
    // The old name is there to be overwritten. Loading an empty Name must replace it with the
    // empty text, not skip the property and leave "old" behind.
    loaded->SetName(L"old");
    xml->SetString("Name", "");
    SI<ulmarsh::IPropertySet> target(loaded);
    for (unsigned i = 0; i < target->GetCount(); ++i) EXPECT_EQ(0, target->GetProperty(i)->LoadFromXml(xml));
    EXPECT_STREQ(L"", loaded->GetName());
    EXPECT_STREQ(kHelloWide, loaded->GetValue());

    // A property missing from the element reads as the empty text.
    SI<ulmarsh::IXml> empty = factory.Parse("<pair/>");
    // Index 1 is Value, which still holds the greeting from the load above, so an empty result
    // proves that a missing entry clears the property.
    target->GetProperty(1)->LoadFromXml(empty);
    EXPECT_STREQ(L"", loaded->GetValue());
}

// A wide property must refuse a narrow target and a null one by returning false, and the same
// refusal must come from the whole object through IClonable. No conversion between the kinds takes
// place.
TEST_F(ValueObjectsTest, CopyBetweenTextKindsFails)
{
    SI<ulmarsh::IStringPair> pair = factory.Create<ulmarsh::IStringPair>(ulmarsh::kStringPairTypeId);
    SI<ulmarsh::IWStringPair> wpair = factory.Create<ulmarsh::IWStringPair>(ulmarsh::kWStringPairTypeId);
    SI<ulmarsh::IPropertySet> narrow(pair), wide(wpair);
    EXPECT_FALSE(wide->GetProperty(0)->CopyTo(narrow->GetProperty(0)));
    EXPECT_FALSE(wide->GetProperty(0)->CopyTo(nullptr));
    EXPECT_FALSE(SI<ulmarsh::IClonable>(wpair)->CopyTo(SI<ulmarsh::Interface>(pair)));
}

// Each creator gives the object's main interface with exactly one reference.
TEST_F(ValueObjectsTest, CreatorsHandOutTheMainInterface)
{
    struct Row
    {
        ulmarsh::Creator creator;
        const char* typeId;
        const char* interfaceId;
    };
    // The rows come from the same list that defines the creators, so a class added there is tested
    // here without further code. The macro uses the creator, the type identifier and the
    // interface, and ignores the other columns.
    const std::vector<Row> rows = {
#define BUILTIN_CREATOR(name, typeId, cls, iface, forms) {ulmarsh::Create##name, typeId, iface::IID},
#include "builtin_creators.def"
#undef BUILTIN_CREATOR
    };
    // Pins the length of the list: adding or removing a built-in class means changing this number
    // too.
    ASSERT_EQ(9u, rows.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.interfaceId);
        test_support::CFakeSysObject* node = factory.NewClassNode(row.typeId);
        ulmarsh::Interface* object = row.creator(node);
        // The test gives up its own reference at once, so from here the node lives only as long as
        // the created object holds it.
        node->Release();
        ASSERT_NE(nullptr, object);
        ulmarsh::Interface* main = object->QueryInterface(row.interfaceId);
        // The creator must already have returned the main interface, so asking for it again has to
        // give the same address.
        EXPECT_EQ(object, main);
        // Counts the references: the creator left one and QueryInterface made it two, so the first
        // Release must return 1 and the second 0. A leaked reference in a creator would show as a
        // higher number.
        EXPECT_EQ(1, main->Release());
        EXPECT_EQ(0, object->Release());
    }
}

// The collections name their class themselves; the other value objects answer
// with their node's.
TEST_F(ValueObjectsTest, ClassIdentifiers)
{
    const char* collections[] = {ulmarsh::kStringCollectionTypeId, ulmarsh::kWStringCollectionTypeId,
                                 ulmarsh::kObjectCollectionTypeId};
    for (const char* typeId : collections) {
        // The node carries an identifier that belongs to no class, so the answer shows whether it
        // came from the object or from its node.
        test_support::CFakeSysObject* node = factory.NewClassNode("node's own");
        SI<ulmarsh::Interface> object;
        // Comparing addresses is enough here, because typeId is a copy of one of the array's own
        // pointers.
        object.Attach(typeId == collections[0]   ? ulmarsh::CreateStringCollection(node)
                      : typeId == collections[1] ? ulmarsh::CreateWStringCollection(node)
                                                 : ulmarsh::CreateObjectCollection(node));
        node->Release();
        EXPECT_STREQ(typeId, SI<ulmarsh::IObject>(object)->GetClassId());
        // The identifier can be asked for through two interfaces, and both must agree, since the
        // saved form of an object takes its class_id from the serializing one.
        EXPECT_STREQ(typeId, SI<ulmarsh::ISerializible2Xml>(object)->GetClassId());
    }
    test_support::CFakeSysObject* node = factory.NewClassNode("node's own");
    SI<ulmarsh::Interface> pair;
    pair.Attach(ulmarsh::CreateStringPair(node));
    node->Release();
    EXPECT_STREQ("node's own", SI<ulmarsh::IObject>(pair)->GetClassId());
    // A pair does not offer ISerializible2Xml; the smart pointer stays empty when the object
    // refuses the interface.
    EXPECT_EQ(nullptr, SI<ulmarsh::ISerializible2Xml>(pair).Get());
}

}  // namespace
