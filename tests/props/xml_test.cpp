// The XML document object: cursor moves, attribute forms, printing, loading.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/xml_document.h"
#include "smart_interface.h"
#include "support/DeepXml.h"
#include "support/Watchdog.h"
#include "support/XmlFakeFactory.h"
#include "xml_interface.h"
#include "xml_navigator.h"

namespace props_test {
namespace {

using ulmarsh::IXml;
using ulmarsh::SI;

// Drives one XML document through its interface, where a cursor marks the element that setters,
// getters and AddChild work on. GetXmlText gives the whole document with its declaration for 0,
// the cursor element indented for 1 and the same element on one line for 2. The tests fix how the
// cursor moves, what text each setter stores, what getters do with missing or malformed values,
// and how loading treats encoding and depth. The last ones cover appended copies, the navigator
// that puts the cursor back, and the older interface to the same document.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

class XmlTest : public ::testing::Test
{
protected:
    // Runs anew for each test, so no test sees another's elements or cursor.
    XmlTest() { xml.Attach(factory.NewXml()); }
    // The cursor element in stream form.
    std::string Here() { return xml->GetXmlText(2); }

    // Declared before xml, so it is destroyed after it and outlives the document it made.
    test_support::CXmlFakeFactory factory;
    SI<IXml> xml;
};

TEST_F(XmlTest, NewDocumentIsDeclarationAndUnnamedRoot)
{
    // The root exists from the start but has no name, which prints as "< />"; that is not
    // well-formed XML until SetRootName is called.
    EXPECT_EQ(kDeclaration + "< />", xml->GetXmlText(0));
    EXPECT_STREQ("", xml->GetRootName());
}

TEST_F(XmlTest, BuildsNestedElementsThroughTheCursor)
{
    xml->SetRootName("Req");
    xml->SetInt("a", 5);
    // AddChild also moves the cursor to the new element, so the next attribute lands on ObjectData
    // and Parent is needed to get back.
    xml->AddChild("ObjectData");
    xml->SetString("s", "x");
    EXPECT_TRUE(xml->Parent());
    EXPECT_EQ(kDeclaration + "<Req a=\"5\"><ObjectData s=\"x\" /></Req>", xml->GetXmlText(0));
}

TEST_F(XmlTest, SetterReplacesAttributeInPlace)
{
    xml->SetRootName("r");
    xml->SetInt("a", 1);
    xml->SetInt("b", 2);
    // The new value takes the old one's place, so "a" stays ahead of "b" and the written order
    // does not depend on later changes.
    xml->SetInt("a", 3);
    EXPECT_EQ("<r a=\"3\" b=\"2\" />", Here());
}

// A text the document itself holds may be set again, on its own attribute or
// another one: the attribute is written from it before it changes.
TEST_F(XmlTest, SetterTakesTheDocumentsOwnText)
{
    xml->SetRootName("r");
    // The length matters: a long text lives in a buffer of its own, and a setter that released it
    // before copying would read freed memory. A short one could hide that.
    xml->SetString("a", "a text longer than a short string holds");
    xml->SetString("a", xml->GetString("a"));
    xml->SetString("b", xml->GetString("a"));
    EXPECT_EQ("<r a=\"a text longer than a short string holds\" b=\"a text longer than a short string holds\" />",
              Here());
}

// The text each setter stores.
TEST_F(XmlTest, NumberFormats)
{
    struct Row
    {
        const char* what;
        // Each one writes the attribute "v" of the same document, so a row replaces what the row
        // before it stored.
        std::function<void(IXml*)> set;
        const char* text;
    };
    const std::vector<Row> rows = {
        {"int", [](IXml* x) { x->SetInt("v", -42); }, "-42"},
        {"double rounds to six decimals",
         [](IXml* x) {
             double d = 3.14159265;
             x->SetDouble("v", &d);
         },
         "3.141593"},
        {"double 1.5",
         [](IXml* x) {
             double d = 1.5;
             x->SetDouble("v", &d);
         },
         "1.500000"},
        {"double 0.1",
         [](IXml* x) {
             double d = 0.1;
             x->SetDouble("v", &d);
         },
         "0.100000"},
        {"double 1e-7",
         [](IXml* x) {
             // Smaller than half of the sixth decimal, so it is stored as zero and cannot be read
             // back.
             double d = 1e-7;
             x->SetDouble("v", &d);
         },
         "0.000000"},
        {"long widened with its sign",
         [](IXml* x) {
             // Passed by address as 32 bits: a setter that read a wider number there would take in
             // bytes beyond the variable.
             std::int32_t l = -5;
             x->SetLong("v", &l);
         },
         "-5"},
        {"int64 smallest",
         [](IXml* x) {
             // The smallest value has no positive counterpart in 64 bits, so formatting by
             // negating first would overflow.
             long long w = INT64_MIN;
             x->SetInt64("v", &w);
         },
         "-9223372036854775808"},
        {"bool true",
         [](IXml* x) {
             bool b = true;
             x->SetBool("v", &b);
         },
         "1"},
        {"bool false",
         [](IXml* x) {
             bool b = false;
             x->SetBool("v", &b);
         },
         "0"},
        {"string as given", [](IXml* x) { x->SetString("v", "Привет & <"); }, "Привет & <"},
    };
    for (const Row& row : rows) {
        row.set(xml);
        const char* text = xml->GetString("v");
        ASSERT_NE(nullptr, text) << row.what;
        EXPECT_STREQ(row.text, text) << row.what;
    }
}

TEST_F(XmlTest, HugeDoubleIsCutAt255Characters)
{
    // In full this is 301 digits, a point and six decimals, 308 characters. The cut at 255 drops
    // the point and the last 46 digits before it, so the stored text reads as a number near 1e254.
    double d = 1e300;
    xml->SetDouble("v", &d);
    EXPECT_EQ(255u, std::string(xml->GetString("v")).size());
}

// What each getter gives for a present and a missing attribute: the caller's
// value is kept only by GetLong and GetInt64.
TEST_F(XmlTest, GetterResultsAndMissingAttributes)
{
    xml->SetString("n", "12abc");
    xml->SetString("word", "abc");
    xml->SetString("big", "4294967297");
    xml->SetString("two", "2");
    xml->SetString("zero", "0");
    xml->SetString("yes", "yes");
    xml->SetString("d", "2.5x");

    int i = 7;
    // A getter returns the attribute's text, or null if there is none, and puts the number in the
    // variable. Leading digits count and the rest is ignored: "12abc" gives 12 and "abc" gives 0.
    EXPECT_STREQ("12abc", xml->GetInt("n", &i));
    EXPECT_EQ(12, i);
    xml->GetInt("word", &i);
    EXPECT_EQ(0, i);
    // Set back to 7 so that a value overwritten with 0 can be told from one left alone.
    i = 7;
    EXPECT_EQ(nullptr, xml->GetInt("missing", &i));
    EXPECT_EQ(0, i);

    std::int32_t l = 7;
    xml->GetLong("big", &l);
    // 4294967297 is 4294967296 + 1, so its low 32 bits are 1: a number too large wraps without any
    // error.
    EXPECT_EQ(1, l);
    l = 7;
    EXPECT_EQ(nullptr, xml->GetLong("missing", &l));
    EXPECT_EQ(7, l);

    long long w = 7;
    xml->GetInt64("big", &w);
    EXPECT_EQ(4294967297LL, w);
    w = 7;
    EXPECT_EQ(nullptr, xml->GetInt64("missing", &w));
    EXPECT_EQ(7, w);
    // The attribute is present but not a number, so 0 is written; the caller's value is kept just
    // for a missing attribute.
    xml->GetInt64("word", &w);
    EXPECT_EQ(0, w);

    double d = 7;
    xml->GetDouble("d", &d);
    EXPECT_EQ(2.5, d);
    d = 7;
    EXPECT_EQ(nullptr, xml->GetDouble("missing", &d));
    EXPECT_EQ(0.0, d);

    bool b = false;
    // The text is read as a number and compared with zero: "2" is true, while "yes" has no digits,
    // counts as 0 and is false.
    xml->GetBool("two", &b);
    EXPECT_TRUE(b);
    xml->GetBool("zero", &b);
    EXPECT_FALSE(b);
    b = true;
    xml->GetBool("yes", &b);
    EXPECT_FALSE(b);
    b = true;
    xml->GetBool("missing", &b);
    EXPECT_FALSE(b);

    EXPECT_EQ(nullptr, xml->GetString("missing"));
}

TEST_F(XmlTest, SiblingWalkEndsOnTheParent)
{
    ASSERT_EQ(0, xml->LoadFromString("<list><item n=\"1\"/><other/><item n=\"2\"/><item n=\"3\"/></list>"));
    std::vector<std::string> seen;
    ASSERT_TRUE(xml->FirstChild("item"));
    seen.push_back(xml->GetString("n"));
    EXPECT_TRUE(xml->NextSibling("item"));
    seen.push_back(xml->GetString("n"));
    EXPECT_TRUE(xml->NextSibling("item"));
    seen.push_back(xml->GetString("n"));
    // The failed move has already climbed to list, so a loop over siblings needs no Parent call
    // after it; one more would leave the list as well.
    EXPECT_FALSE(xml->NextSibling("item"));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), seen);
    EXPECT_EQ(0u, Here().find("<list>"));
}

TEST_F(XmlTest, MovesThatFindNothing)
{
    ASSERT_EQ(0, xml->LoadFromString("<root><a/></root>"));
    // A failed FirstChild leaves the cursor where it was, and at the root so do Parent and
    // NextSibling. This differs from NextSibling further down, which ends on the parent.
    EXPECT_FALSE(xml->FirstChild("b"));
    EXPECT_FALSE(xml->Parent());
    EXPECT_FALSE(xml->NextSibling("root"));
    EXPECT_EQ(0u, Here().find("<root>"));
    ASSERT_TRUE(xml->FirstChild("a"));
    EXPECT_TRUE(xml->Parent());
    EXPECT_EQ(0u, Here().find("<root>"));
}

TEST_F(XmlTest, LoadsDeclarationLessTextAsKoi8r)
{
    // Plain ASCII is the same in KOI8-R and UTF-8, so the assumed encoding makes no difference to
    // this text.
    ASSERT_EQ(0, xml->LoadFromString("<a x=\"1\"/>"));
    EXPECT_STREQ("a", xml->GetRootName());
    EXPECT_STREQ("1", xml->GetString("x"));

    // "Привет" in KOI8-R.
    ASSERT_EQ(0, xml->LoadFromString("<a v=\"\xF0\xD2\xC9\xD7\xC5\xD4\"/>"));
    // Six bytes went in and twelve come out, two for each letter, as the document gives its texts
    // in UTF-8.
    EXPECT_STREQ("Привет", xml->GetString("v"));
}

TEST_F(XmlTest, DeclaredUtf8IsTakenAsItIs)
{
    // The declaration is what turns the conversion off: without it these UTF-8 bytes would be
    // taken for KOI8-R letters.
    ASSERT_EQ(0, xml->LoadFromString((kDeclaration + "<a v=\"Привет\"/>").c_str()));
    EXPECT_STREQ("Привет", xml->GetString("v"));
}

TEST_F(XmlTest, CursorGoesToTheLastTopLevelElement)
{
    // XML allows one top-level element, yet this text loads. The root name and the cursor both go
    // by the last one.
    ASSERT_EQ(0, xml->LoadFromString((kDeclaration + "<first/><second/>").c_str()));
    EXPECT_STREQ("second", xml->GetRootName());
    EXPECT_EQ("<second />", Here());
}

TEST_F(XmlTest, UnparsableTextFails)
{
    // An unclosed element, an empty text and a null pointer all give the same -1.
    EXPECT_EQ(-1, xml->LoadFromString("<a>"));
    EXPECT_EQ(-1, xml->LoadFromString(""));
    EXPECT_EQ(-1, xml->LoadFromString(nullptr));
    // The document stays usable.
    xml->SetInt("a", 1);
    EXPECT_EQ("< a=\"1\" />", Here());
}

// A stored object nested too deep is refused as a text that does not parse;
// one at the bound loads, and its copy appends.
TEST_F(XmlTest, NestingIsBounded)
{
    const auto nested = [](int levels, const std::string& inside = "") {
        return test_support::NestedXml(levels, inside);
    };
    {
        test_support::CWatchdog watchdog("LoadFromString");
        // Once with a declaration and far too deep, once without and a single level too deep, so
        // the limit holds for both ways of reading a text.
        EXPECT_EQ(-1, xml->LoadFromString((kDeclaration + nested(20000)).c_str()));
        EXPECT_EQ(-1, xml->LoadFromString(nested(kMaxXmlDepth + 1).c_str()));
    }
    ASSERT_EQ(0, xml->LoadFromString(nested(kMaxXmlDepth).c_str()));
    SI<IXml> other;
    other.Attach(factory.NewXml());
    other->AppendChildXml(xml);
    // The innermost element prints as "<a />", hence one level less around it. With the unnamed
    // root on top, the result is one level deeper than a text that may be loaded, so appending
    // does not apply that bound.
    EXPECT_EQ("<>" + nested(kMaxXmlDepth - 1, "<a />") + "</>", other->GetXmlText(2));
}

TEST_F(XmlTest, TextIsReplacedNotAppended)
{
    xml->SetRootName("r");
    EXPECT_EQ("<r />", Here());
    // The second text has to hold the new form alone, not follow the first one.
    xml->SetInt("a", 1);
    EXPECT_EQ("<r a=\"1\" />", Here());
}

TEST_F(XmlTest, IndentedFormOfTheCursorElement)
{
    ASSERT_EQ(0, xml->LoadFromString("<a><b><c/></b></a>"));
    ASSERT_TRUE(xml->FirstChild("b"));
    // Four spaces a level, counted from the cursor element and not from the root, and no line
    // break at the end.
    EXPECT_EQ("<b>\n    <c />\n</b>", std::string(xml->GetXmlText(1)));
    // Loaded without a declaration, so it got one.
    EXPECT_EQ(kDeclaration + "<a><b><c /></b></a>", std::string(xml->GetXmlText(0)));
}

TEST_F(XmlTest, AppendsACopyOfTheOtherCursorElement)
{
    SI<IXml> other;
    other.Attach(factory.NewXml());
    ASSERT_EQ(0, other->LoadFromString("<doc><item k=\"v\"><x/><y/></item></doc>"));
    // The other document's cursor chooses what is copied: item with its children, not the whole
    // doc.
    ASSERT_TRUE(other->FirstChild("item"));

    ASSERT_EQ(0, xml->LoadFromString("<top><here/></top>"));
    ASSERT_TRUE(xml->FirstChild("here"));
    // Unlike AddChild, this leaves the cursor on here, so a second append adds a sibling and does
    // not nest.
    xml->AppendChildXml(other);
    EXPECT_EQ("<here><item k=\"v\"><x /><y /></item></here>", Here());
    // A copy: changing the other leaves this one as it was.
    other->SetString("k", "changed");
    EXPECT_EQ("<here><item k=\"v\"><x /><y /></item></here>", Here());

    // Appending an element to itself works if the copy is finished before it is attached;
    // otherwise the copying would run into its own result. Exactly one nested here comes out.
    xml->AppendChildXml(xml);
    EXPECT_EQ("<here><item k=\"v\"><x /><y /></item><here><item k=\"v\"><x /><y /></item></here></here>", Here());
}

TEST_F(XmlTest, AppendedCopyKeepsTheBytesOfItsTexts)
{
    SI<IXml> other;
    other.Attach(factory.NewXml());
    other->SetRootName("item");
    // The line break is the telling part: a copy made by printing and parsing again could lose it,
    // as XML turns a raw line break in an attribute into a space.
    other->SetString("v", "Привет \"мир\"\n& <ok>");
    xml->AppendChildXml(other);
    ASSERT_TRUE(xml->FirstChild("item"));
    EXPECT_STREQ("Привет \"мир\"\n& <ok>", xml->GetString("v"));
}

// A writer that leaves by an exception still gets the cursor back.
TEST_F(XmlTest, NavigatorReturnsTheCursor)
{
    ASSERT_EQ(0, xml->LoadFromString("<doc><a><b/><b/></a></doc>"));
    try {
        ulmarsh::CXmlNavigator navigator(xml);
        ASSERT_TRUE(navigator.FirstChild("a"));
        ASSERT_TRUE(navigator.FirstChild("b"));
        EXPECT_TRUE(navigator.NextSibling("b"));
        navigator.AddChild("c");
        navigator.AddChild("d");
        // The cursor now stands four levels below doc, in a, b, c and d; the move to the second b
        // added no depth. All four have to be undone as the exception leaves the block.
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ("doc", Here().substr(1, 3));
    {
        ulmarsh::CXmlNavigator navigator(xml);
        ASSERT_TRUE(navigator.FirstChild("a"));
        ASSERT_TRUE(navigator.FirstChild("b"));
        // The last, failing move has already climbed from b to a, so the way back is one level and
        // not two. The navigator has to take that into account.
        while (navigator.NextSibling("b")) {
        }
        EXPECT_EQ("<a>", Here().substr(0, 3));
    }
    EXPECT_EQ("doc", Here().substr(1, 3));
}

TEST_F(XmlTest, BothInterfaceVersionsReachOneDocument)
{
    SI<ulmarsh::IXml_V1> v1(xml.Get());
    ASSERT_NE(nullptr, v1.Get());
    v1->SetRootName("r");
    v1->SetInt("a", 9);
    EXPECT_EQ("<r a=\"9\" />", Here());
    SI<IXml> v2(v1.Get());
    // Going to the old interface and back gives the same pointer, so both work on one object and
    // not on a copy.
    EXPECT_EQ(xml.Get(), v2.Get());
}

}  // namespace
}  // namespace props_test
