// Lists of texts and of objects: contents, references, copies, and their XML
// forms through the factory, nested lists included.
#include <gtest/gtest.h>

#include "builtin_creators.h"
#include "hello_texts.h"
#include "clonable_interface.h"
#include "exception.h"
#include "object_collection_interface.h"
#include "serializible2xml_interface.h"
#include "string_collection_interface.h"
#include "string_interface.h"
#include "string_pair_interface.h"
#include "support/FakeSysObject.h"
#include "support/XmlFakeFactory.h"
#include "xml_interface.h"
#include "xml_tree_interface.h"

#include <tinyxml.h>

#include <sstream>
#include <vector>

using ulmarsh::SI;

namespace {

using values_test::kHelloUtf8;
using values_test::kHelloWide;

// GoogleTest builds a new fixture for each test, so a class overridden or a list filled in one
// test is not seen by the next. Everything the helpers return is made through the one factory
// member. That matters because cloning needs a factory behind the object, as the orphan pair
// further down shows.
class CollectionsTest : public ::testing::Test
{
protected:
    // Takes an initializer list so that a test can write its contents in place, Strings({}) giving
    // an empty list. Null pointers are handed to Add as they are, which lets a test see how the
    // list stores them.
    SI<ulmarsh::IStringCollection> Strings(std::initializer_list<const char*> texts)
    {
        SI<ulmarsh::IStringCollection> list =
            factory.Create<ulmarsh::IStringCollection>(ulmarsh::kStringCollectionTypeId);
        for (const char* text : texts) list->Add(text);
        return list;
    }
    SI<ulmarsh::IWStringCollection> WStrings(std::initializer_list<const wchar_t*> texts)
    {
        SI<ulmarsh::IWStringCollection> list =
            factory.Create<ulmarsh::IWStringCollection>(ulmarsh::kWStringCollectionTypeId);
        for (const wchar_t* text : texts) list->Add(text);
        return list;
    }
    SI<ulmarsh::IStringPair> Pair(const char* name, const char* value)
    {
        SI<ulmarsh::IStringPair> pair = factory.Create<ulmarsh::IStringPair>(ulmarsh::kStringPairTypeId);
        pair->SetName(name);
        pair->SetValue(value);
        return pair;
    }
    // The braces usually hold temporaries such as Strings({"a"}), which convert to raw pointers
    // and live until the end of the calling expression. The list takes a reference of its own in
    // Add, so the items outlive those temporaries. Null items are passed on and become empty
    // entries.
    SI<ulmarsh::IObjectCollection> Objects(std::initializer_list<ulmarsh::Interface*> items)
    {
        SI<ulmarsh::IObjectCollection> list =
            factory.Create<ulmarsh::IObjectCollection>(ulmarsh::kObjectCollectionTypeId);
        for (ulmarsh::Interface* item : items) list->Add(item);
        return list;
    }
    // The object's XML form as the factory saves it: the whole document as
    // it is stored, in stream form.
    std::string Saved(ulmarsh::Interface* object, int flags = 0)
    {
        SI<ulmarsh::IXml> xml;
        xml.Attach(factory.SaveObjectToXml("Root", SI<ulmarsh::ISerializible2Xml>(object), flags));
        return xml.Get() != nullptr ? xml->GetXmlText(0) : "<none>";
    }
    // The object restored from its saved form's text.
    SI<ulmarsh::Interface> Restored(const std::string& text)
    {
        // Stays null when the text gives no document or the factory restores nothing from it.
        // Callers therefore check the result before using it.
        SI<ulmarsh::IXml> xml = factory.Parse(text);
        SI<ulmarsh::Interface> object;
        if (xml.Get() != nullptr) object.Attach(factory.RestoreObjectFromXml(xml, nullptr));
        return object;
    }

    // As a member it is destroyed after the test body has returned, so the body's smart pointers
    // let go of their lists and items while the factory still exists.
    test_support::CXmlFakeFactory factory;
};

// Copies the texts out, so the result stays valid after the list is changed or released. Building
// a std::string from null is not allowed; the loop stays within 0 to GetCount() - 1, where even an
// entry added as null reads back as an empty text.
std::vector<std::string> Texts(ulmarsh::IStringCollection* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetAt(i));
    return texts;
}

std::vector<std::wstring> Texts(ulmarsh::IWStringCollection* list)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetAt(i));
    return texts;
}

// A saved document: the declaration, then the element.
std::string Document(const std::string& element)
{
    // Expected texts are compared byte for byte, so the space before "?>" and the missing line
    // break before the element both count.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>" + element;
}

// Gives the attributes alone, without a space at either end; the caller writes the tag name and a
// space before them and the closing bracket after.
std::string ClassEnvelope(const char* typeId)
{
    return std::string("class_id=\"") + typeId + "\" version=\"1\"";
}

TEST_F(CollectionsTest, StringListsKeepTextsInOrder)
{
    // The null in the middle becomes an empty text and is not dropped, so "b" stays at index 2 and
    // the count is 3.
    SI<ulmarsh::IStringCollection> list = Strings({"a", nullptr, "b"});
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), Texts(list));
    // An index outside the list gives null, not an exception. With three entries, -1 and 3 are the
    // nearest indexes on either side of the valid range.
    EXPECT_EQ(nullptr, list->GetAt(-1));
    EXPECT_EQ(nullptr, list->GetAt(3));
    list->Clear();
    EXPECT_EQ(0, list->GetCount());

    SI<ulmarsh::IWStringCollection> wide = WStrings({kHelloWide, nullptr});
    EXPECT_EQ((std::vector<std::wstring>{kHelloWide, L""}), Texts(wide));
    EXPECT_EQ(nullptr, wide->GetAt(2));
}

TEST_F(CollectionsTest, StringListXmlFormAndLoadReplacesTheList)
{
    // The second text holds an ampersand and both angle brackets, so the expected form shows
    // escaping on saving and the load below shows it undone.
    SI<ulmarsh::IStringCollection> list = Strings({"a", "b & <c>"});
    const std::string saved = Saved(list);
    EXPECT_EQ(Document("<Root " + ClassEnvelope(ulmarsh::kStringCollectionTypeId) +
                       "><ObjectData><string value=\"a\" /><string value=\"b &amp; &lt;c&gt;\" /></ObjectData></Root>"),
              saved);

    // Loading into a list of three leaves exactly the two saved texts, and
    // the cursor where it was.
    SI<ulmarsh::IStringCollection> target = Strings({"x", "y", "z"});
    SI<ulmarsh::IXml> xml = factory.Parse(saved);
    // LoadFromXml reads the children of the element the cursor stands on, so the cursor has to be
    // moved from Root to ObjectData first.
    ASSERT_TRUE(xml->FirstChild("ObjectData"));
    EXPECT_EQ(0, SI<ulmarsh::ISerializible2Xml>(target)->LoadFromXml(xml));
    EXPECT_EQ((std::vector<std::string>{"a", "b & <c>"}), Texts(target));
    // The first step up must land on Root and the second must fail, as Root has no parent.
    // Together they prove that the load left the cursor on ObjectData, neither deeper nor higher.
    EXPECT_TRUE(xml->Parent());
    EXPECT_STREQ("Root", xml->GetRootName());
    EXPECT_FALSE(xml->Parent());

    // An element without "value" keeps its place as an empty text; other
    // children are not texts of the list.
    SI<ulmarsh::IXml> odd =
        factory.Parse("<d><string value=\"1\"/><other value=\"2\"/><string/><string value=\"3\"/></d>");
    // No cursor move is needed here: after parsing it stands on the root, whose children are the
    // texts. Of the four children the "other" one is passed over, which leaves three entries.
    SI<ulmarsh::ISerializible2Xml>(target)->LoadFromXml(odd);
    EXPECT_EQ((std::vector<std::string>{"1", "", "3"}), Texts(target));
    SI<ulmarsh::IXml> none = factory.Parse("<d/>");
    // An element without children still replaces the contents, so the three earlier texts go and
    // the count is 0.
    SI<ulmarsh::ISerializible2Xml>(target)->LoadFromXml(none);
    EXPECT_EQ(0, target->GetCount());
}

TEST_F(CollectionsTest, WideStringListIsUtf8InXml)
{
    SI<ulmarsh::IWStringCollection> list = WStrings({kHelloWide, L"ok"});
    const std::string saved = Saved(list);
    EXPECT_EQ(Document("<Root " + ClassEnvelope(ulmarsh::kWStringCollectionTypeId) + "><ObjectData><string value=\"" +
                       kHelloUtf8 + "\" /><string value=\"ok\" /></ObjectData></Root>"),
              saved);
    // The class_id in the saved text decides which class is created. If that object were not a
    // wide list, the conversion would leave the pointer null and the next check would stop the
    // test.
    SI<ulmarsh::IWStringCollection> restored(Restored(saved));
    ASSERT_NE(nullptr, restored.Get());
    EXPECT_EQ((std::vector<std::wstring>{kHelloWide, L"ok"}), Texts(restored));
}

TEST_F(CollectionsTest, ObjectListHoldsItsItems)
{
    SI<ulmarsh::IObjectCollection> list = Objects({});
    ulmarsh::Interface* item = nullptr;
    {
        SI<ulmarsh::IStringPair> pair = Pair("n", "v");
        item = pair.Get();
        // The count runs 2 here, 1 when the block ends, 2 after the list's Add, and 1 again after
        // the Release below, when only the list holds the item.
        item->AddRef();  // the test's own reference, beyond the smart pointer's
    }
    list->Add(item);
    // A null item is accepted and counted. GetAt gives null both for such an entry and for an
    // index out of range, so only the count tells the two apart.
    list->Add(nullptr);
    EXPECT_EQ(2, list->GetCount());
    EXPECT_EQ(SI<ulmarsh::Interface>(item).Get(), list->GetAt(0));
    EXPECT_EQ(nullptr, list->GetAt(1));
    EXPECT_EQ(nullptr, list->GetAt(-1));
    EXPECT_EQ(nullptr, list->GetAt(2));

    // The list's reference keeps the item alive; Clear drops it.
    EXPECT_EQ(1, item->Release());
    EXPECT_STREQ("v", SI<ulmarsh::IStringPair>(list->GetAt(0))->GetValue());
    // Taken before Clear so that the item survives it. Without this reference Clear would drop the
    // last one, and the final Release, which must return 0, would touch a destroyed object.
    EXPECT_EQ(2, item->AddRef());
    list->Clear();
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(0, item->Release());
}

TEST_F(CollectionsTest, ObjectListSavesOnlyItemsWithAnXmlForm)
{
    // The string list is the only one of the three entries that can be written: the pair has no
    // XML form and the last entry is null. Both are left out of the text without failing the save.
    SI<ulmarsh::IObjectCollection> list = Objects({Strings({"a"}), Pair("n", "v"), nullptr});
    EXPECT_EQ(Document("<Root " + ClassEnvelope(ulmarsh::kObjectCollectionTypeId) + "><ObjectData><item " +
                       ClassEnvelope(ulmarsh::kStringCollectionTypeId) +
                       "><ObjectData><string value=\"a\" /></ObjectData></item></ObjectData></Root>"),
              Saved(list));
    // Leaving entries out of the text does not remove them from the list itself.
    EXPECT_EQ(3, list->GetCount());
}

TEST_F(CollectionsTest, NestedListsRoundTripThroughXml)
{
    // The inner list mixes all three list classes, two of them empty, so the round trip also shows
    // that an empty list comes back as an object of its own class and does not vanish.
    SI<ulmarsh::IObjectCollection> inner = Objects({WStrings({kHelloWide}), Strings({}), Objects({})});
    SI<ulmarsh::IObjectCollection> outer = Objects({Strings({"a", "b"}), inner, Pair("skipped", "")});
    const std::string saved = Saved(outer);

    SI<ulmarsh::IObjectCollection> restored(Restored(saved));
    ASSERT_NE(nullptr, restored.Get());
    // Two, not three: the pair was already missing from the saved text. For the same reason,
    // saving the restored list can give exactly that text again.
    ASSERT_EQ(2, restored->GetCount());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Texts(SI<ulmarsh::IStringCollection>(restored->GetAt(0))));
    SI<ulmarsh::IObjectCollection> restoredInner(restored->GetAt(1));
    ASSERT_NE(nullptr, restoredInner.Get());
    ASSERT_EQ(3, restoredInner->GetCount());
    EXPECT_EQ((std::vector<std::wstring>{kHelloWide}), Texts(SI<ulmarsh::IWStringCollection>(restoredInner->GetAt(0))));
    EXPECT_EQ(0, SI<ulmarsh::IStringCollection>(restoredInner->GetAt(1))->GetCount());
    EXPECT_EQ(0, SI<ulmarsh::IObjectCollection>(restoredInner->GetAt(2))->GetCount());
    // The same form again: nothing lost or added on the way.
    EXPECT_EQ(saved, Saved(restored));
}

// The saved text is the document TinyXML's own printer gives, byte for byte,
// whatever the texts hold and however deep the lists go.
TEST_F(CollectionsTest, SavedTextIsWhatTinyXmlPrints)
{
    // Whitespace controls and two unprintable characters, which a printer must write as character
    // references. The list below adds a hexadecimal reference, which TinyXML's encoder passes
    // through, a decimal one, whose ampersand it escapes, and one cut short.
    const std::string controls = "tab\t nl\n cr\r \x01\x1f";
    const std::vector<SI<ulmarsh::Interface>> objects = {
        Strings({}),
        Strings({""}),
        Strings({"& < > \" '", "a\"b'c", "&#x41; &#65; &#", controls.c_str()}),
        WStrings({kHelloWide, L"\u2116 \u00ab\u00bb"}),
        Objects({}),
        Objects({Strings({kHelloUtf8, "x"}), Pair("<name>", "'v'"), Objects({Objects({Strings({"deep"})})})}),
        Objects({Objects({WStrings({L"&"}), Strings({}), Objects({})}), Strings({"a", "b"})}),
    };
    for (const SI<ulmarsh::Interface>& object : objects) {
        // Seven objects saved with and without class attributes make fourteen documents, each
        // compared both as a whole and as its root element.
        for (int flags : {0, 2}) {
            SI<ulmarsh::IXml> xml;
            xml.Attach(factory.SaveObjectToXml("Root", SI<ulmarsh::ISerializible2Xml>(object), flags));
            ASSERT_NE(nullptr, xml.Get());
            // Reaches the TinyXML tree behind the document, so both sides of the comparison print
            // the very same nodes and can differ only in how they print.
            const TiXmlElement* root = SI<ulmarsh::IXmlTree>(xml)->GetRootElement();
            ASSERT_NE(nullptr, root);
            std::ostringstream document;
            std::ostringstream element;
            document << *root->GetDocument();
            element << *root;
            // The argument here is separate from the save flags: 0 asks for the declaration and
            // the element, 2 for the element alone.
            EXPECT_EQ(document.str(), xml->GetXmlText(0));
            EXPECT_EQ(element.str(), xml->GetXmlText(2));
        }
    }
}

TEST_F(CollectionsTest, ObjectListLoadReplacesItsItemsAndSkipsWhatCannotBeRestored)
{
    // Of the three items only the middle one can come back. The first names a class the factory
    // makes no object for, and the third has a known class but no ObjectData to load from.
    const std::string unknown =
        "<Root " + ClassEnvelope(ulmarsh::kObjectCollectionTypeId) +
        "><ObjectData>"
        "<item class_id=\"00000000-0000-0000-0000-000000000000\" version=\"1\"><ObjectData/></item>"
        "<item " +
        ClassEnvelope(ulmarsh::kStringCollectionTypeId) +
        "><ObjectData><string value=\"kept\"/></ObjectData></item>"
        "<item " +
        ClassEnvelope(ulmarsh::kStringCollectionTypeId) +
        "/>"
        "</ObjectData></Root>";
    SI<ulmarsh::IObjectCollection> list = Objects({Pair("old", "")});
    SI<ulmarsh::IXml> xml = factory.Parse(unknown);
    ASSERT_TRUE(xml->FirstChild("ObjectData"));
    // Skipped items do not make the load fail: it still returns 0. The count of 1 below also shows
    // that the old pair was replaced.
    EXPECT_EQ(0, SI<ulmarsh::ISerializible2Xml>(list)->LoadFromXml(xml));
    ASSERT_EQ(1, list->GetCount());
    EXPECT_EQ((std::vector<std::string>{"kept"}), Texts(SI<ulmarsh::IStringCollection>(list->GetAt(0))));
    EXPECT_TRUE(xml->Parent());
    EXPECT_FALSE(xml->Parent());

    // Saved without the envelope, the items cannot be told apart any more.
    SI<ulmarsh::IObjectCollection> bare(Restored(Saved(Objects({Strings({"a"})}), 2)));
    // With flags 2 the root has no class_id either, so the result is no object at all, not an
    // empty list.
    EXPECT_EQ(nullptr, bare.Get());
}

TEST_F(CollectionsTest, CopyAppendsClonesUntilAnItemCannotBeCloned)
{
    SI<ulmarsh::IObjectCollection> source = Objects({Pair("1", "one"), Objects({Pair("2", "two")})});
    SI<ulmarsh::IObjectCollection> target = Objects({Pair("0", "zero")});
    // CopyTo appends: the target keeps "zero" at index 0, and the two copies follow at 1 and 2.
    EXPECT_TRUE(SI<ulmarsh::IClonable>(source)->CopyTo(SI<ulmarsh::Interface>(target)));
    ASSERT_EQ(3, target->GetCount());
    EXPECT_STREQ("zero", SI<ulmarsh::IStringPair>(target->GetAt(0))->GetValue());
    // A different pointer with an equal text proves a clone, not a shared reference. The nested
    // list is checked the same way one level down.
    EXPECT_NE(source->GetAt(0), target->GetAt(1));
    EXPECT_STREQ("one", SI<ulmarsh::IStringPair>(target->GetAt(1))->GetValue());
    SI<ulmarsh::IObjectCollection> nested(target->GetAt(2));
    ASSERT_EQ(1, nested->GetCount());
    EXPECT_NE(SI<ulmarsh::IObjectCollection>(source->GetAt(1))->GetAt(0), nested->GetAt(0));
    EXPECT_STREQ("two", SI<ulmarsh::IStringPair>(nested->GetAt(0))->GetValue());

    // An XML document has no clone: the copy stops there, what was copied stays.
    SI<ulmarsh::IXml> document = factory.Create<ulmarsh::IXml>(ulmarsh::kXmlViewTypeId);
    SI<ulmarsh::IObjectCollection> partial = Objects({Pair("1", "one"), document, Pair("3", "three")});
    SI<ulmarsh::IObjectCollection> into = Objects({});
    // A false result can leave the target partly filled: "one" was copied before the document
    // stopped the loop, and "three" was never reached.
    EXPECT_FALSE(SI<ulmarsh::IClonable>(partial)->CopyTo(SI<ulmarsh::Interface>(into)));
    ASSERT_EQ(1, into->GetCount());
    EXPECT_STREQ("one", SI<ulmarsh::IStringPair>(into->GetAt(0))->GetValue());

    // Into itself: the list ends with a copy of what it held.
    SI<ulmarsh::IObjectCollection> twice = Objects({Pair("1", "one"), Pair("2", "two")});
    // Source and target are the same object, so the copy must stop at the two entries held at the
    // start; following the growing count would never end. Index 3 is the copy of "two".
    EXPECT_TRUE(SI<ulmarsh::IClonable>(twice)->CopyTo(SI<ulmarsh::Interface>(twice)));
    ASSERT_EQ(4, twice->GetCount());
    EXPECT_STREQ("two", SI<ulmarsh::IStringPair>(twice->GetAt(3))->GetValue());

    // An empty entry stops the copy as well.
    SI<ulmarsh::IObjectCollection> holed = Objects({nullptr, Pair("1", "one")});
    SI<ulmarsh::IObjectCollection> none = Objects({});
    // The null entry comes first, so nothing is copied even though a clonable pair follows it.
    EXPECT_FALSE(SI<ulmarsh::IClonable>(holed)->CopyTo(SI<ulmarsh::Interface>(none)));
    EXPECT_EQ(0, none->GetCount());
}

// A clone that comes back empty would leave a hole in the copy: the copy fails
// there instead of reporting success.
TEST_F(CollectionsTest, CopyFailsWhenACloneComesBackEmpty)
{
    // A pair made outside any factory cannot be cloned.
    test_support::CFakeSysObject* node = new test_support::CFakeSysObject("", nullptr, nullptr, 0);
    node->SetClassId(ulmarsh::kStringPairTypeId);
    SI<ulmarsh::Interface> orphan;
    orphan.Attach(ulmarsh::CreateStringPair(node));
    node->Release();
    // Establishes the case under test: Clone returns null here without throwing. Otherwise the
    // checks below would pass or fail for some other reason.
    ASSERT_EQ(nullptr, SI<ulmarsh::IClonable>(orphan)->Clone().Get());

    SI<ulmarsh::IObjectCollection> source = Objects({Pair("1", "one"), orphan, Pair("3", "three")});
    SI<ulmarsh::IObjectCollection> target = Objects({});
    EXPECT_FALSE(SI<ulmarsh::IClonable>(source)->CopyTo(SI<ulmarsh::Interface>(target)));
    // Holds only the pair before the orphan; no null entry was added in the orphan's place.
    ASSERT_EQ(1, target->GetCount());
    EXPECT_NE(nullptr, target->GetAt(0));
}

// A factory that cannot create the clone at all makes the item's clone throw;
// the exception reaches the caller of the copy.
TEST_F(CollectionsTest, CopyPassesOnAFailedCreation)
{
    SI<ulmarsh::IObjectCollection> source = Objects({Pair("1", "one")});
    SI<ulmarsh::IObjectCollection> target = Objects({});
    // The source pair must exist by now, since Pair uses this same factory. Overriding with null
    // hands back the creator in use, which is kept so that it can be registered again at the end.
    ulmarsh::Creator pairs = factory.OverrideClass(ulmarsh::kStringPairTypeId, nullptr);
    factory.UnregisterClass(ulmarsh::kStringPairTypeId);
    // EXPECT_THROW does not leave the test when it fails, so the creator is put back either way.
    EXPECT_THROW(SI<ulmarsh::IClonable>(source)->CopyTo(SI<ulmarsh::Interface>(target)), ulmarsh::CException);
    EXPECT_EQ(0, target->GetCount());
    factory.RegisterClass(ulmarsh::kStringPairTypeId, pairs);
}

TEST_F(CollectionsTest, CopyIntoSomethingElseThrows)
{
    SI<ulmarsh::IObjectCollection> source = Objects({Pair("1", "one")});
    SI<ulmarsh::Interface> notAList(Strings({}));
    // A try block is used instead of EXPECT_THROW because the error code is checked too. FAIL
    // returns from the test, so a missing exception cannot slip past.
    try {
        SI<ulmarsh::IClonable>(source)->CopyTo(notAList);
        FAIL() << "no exception";
    } catch (const ulmarsh::CException& e) {
        EXPECT_EQ(ulmarsh::kErrNullInterface, e.GetCode());
    }
    // An empty list copies nothing and so never looks at the target.
    EXPECT_TRUE(SI<ulmarsh::IClonable>(Objects({}))->CopyTo(notAList));
}

// String lists are cloned too, so that an object holding one (a product
// group's products) can be cloned.
TEST_F(CollectionsTest, CloneOfAListIsDeep)
{
    SI<ulmarsh::IObjectCollection> source =
        Objects({Pair("1", "one"), Objects({Pair("2", "two")}), Strings({"a", "b"}), WStrings({kHelloWide})});
    SI<ulmarsh::IObjectCollection> clone(SI<ulmarsh::IClonable>(source)->Clone());
    ASSERT_NE(nullptr, clone.Get());
    ASSERT_EQ(4, clone->GetCount());
    // Changes are made on the clone and looked for in the source: the source pair still reads
    // "one", and after "c" is added to the cloned list the source list still has 2 texts.
    SI<ulmarsh::IStringPair>(clone->GetAt(0))->SetValue("changed");
    EXPECT_STREQ("one", SI<ulmarsh::IStringPair>(source->GetAt(0))->GetValue());
    EXPECT_EQ(1, SI<ulmarsh::IObjectCollection>(clone->GetAt(1))->GetCount());
    SI<ulmarsh::IStringCollection> texts(clone->GetAt(2));
    EXPECT_NE(source->GetAt(2), clone->GetAt(2));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Texts(texts));
    texts->Add("c");
    EXPECT_EQ(2, SI<ulmarsh::IStringCollection>(source->GetAt(2))->GetCount());
    EXPECT_EQ((std::vector<std::wstring>{kHelloWide}), Texts(SI<ulmarsh::IWStringCollection>(clone->GetAt(3))));
}

TEST_F(CollectionsTest, NullDocumentIsRefusedAndTheListKept)
{
    SI<ulmarsh::IStringCollection> strings = Strings({"a"});
    SI<ulmarsh::IWStringCollection> wide = WStrings({kHelloWide});
    SI<ulmarsh::IObjectCollection> objects = Objects({Strings({"b"})});
    // The three lists have different interface types, so each is cast to the common base to share
    // one initializer list.
    for (ulmarsh::Interface* list : {static_cast<ulmarsh::Interface*>(strings), static_cast<ulmarsh::Interface*>(wide),
                                     static_cast<ulmarsh::Interface*>(objects)}) {
        SI<ulmarsh::ISerializible2Xml> form(list);
        EXPECT_EQ(-1, form->SaveToXml(nullptr, 0));
        // The refusal must come before the old contents are dropped. A load normally replaces the
        // list, so a later check would leave the counts below at 0 instead of 1.
        EXPECT_EQ(-1, form->LoadFromXml(nullptr));
    }
    EXPECT_EQ(1, strings->GetCount());
    EXPECT_EQ(1, wide->GetCount());
    EXPECT_EQ(1, objects->GetCount());
}

}  // namespace
