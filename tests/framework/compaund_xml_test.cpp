// Compound configuration documents: "ref" elements replaced by elements of
// other files or of the same document.
#include "compaund_xml.h"
#include "support/DeepXml.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <boost/filesystem.hpp>
#include <fstream>

#include <gtest/gtest.h>

using test_support::CLogCapture;
using test_support::CTempDir;
using ulmarsh::CCompaundXml;

namespace {

// Hands CCompaundXml documents as text and checks what their references turn into. A reference
// with a file attribute is looked up from the base directory given to the constructor, one without
// it in the document itself, and its path is followed from the root element. A failure shows in
// the document's error state and in the log, and a reference that cannot be resolved stays in
// place. The later tests cover cycles, growth and depth, where resolving has to stop by itself.
const char* const kCommon =
    "<common><objects><object name='a'/><object name='b'/><object name='c'/></objects>"
    "<settings x='1'/></common>";

// Names of the child elements of an element, in order.
std::string ChildNames(const TiXmlElement* e)
{
    // Each entry ends with a space, the last included: <first/><object name='a'/> gives "first
    // object=a ". Expected strings need that trailing space.
    std::string names;
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* name = c->Attribute("name");
        names += std::string(c->Value()) + (name ? std::string("=") + name : "") + " ";
    }
    return names;
}

// The name becomes part of the test's name, so it must be unique and hold just letters, digits and
// underscores.
struct RefCase
{
    const char* name;
    const char* ref;       // the reference placed inside <root>...</root>
    const char* children;  // expected children of the root afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefCase.
void PrintTo(const RefCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefResolution : public ::testing::TestWithParam<RefCase>
{};

TEST_P(RefResolution, ReplacesTheReference)
{
    CTempDir dir;
    dir.Write("common.xml", kCommon);
    CCompaundXml doc(dir.PathWithSlash().c_str());
    // The reference stands between <first/> and <last/>, which shows that the replacement lands in
    // its place. The document's own <common> has no <objects>, so that path can be met by the file
    // alone.
    doc.Parse(
        (std::string("<root><first/>") + GetParam().ref + "<last/><common><settings y='2'/></common></root>").c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    EXPECT_EQ(GetParam().children, ChildNames(doc.RootElement()));
}

// Paths leave out the root's name: path='objects' finds a child of the file's root <common>. With
// childs present, even as '0', the three objects come in without their parent; otherwise <objects>
// itself does. An empty path means the root, so the last case ends with two <common> elements, the
// copy and the document's own.
INSTANTIATE_TEST_SUITE_P(
    Compound, RefResolution,
    ::testing::Values(RefCase{"FileChilds", "<ref file='common.xml' path='objects' childs=''/>",
                              "first object=a object=b object=c last common "},
                      RefCase{"ChildsZeroCountsAsPresent", "<ref file='common.xml' path='objects' childs='0'/>",
                              "first object=a object=b object=c last common "},
                      RefCase{"FileElement", "<ref file='common.xml' path='objects'/>", "first objects last common "},
                      RefCase{"BackslashSeparator", "<ref path='common\\settings'/>", "first settings last common "},
                      RefCase{"SameDocumentPath", "<ref path='common/settings'/>", "first settings last common "},
                      RefCase{"EmptyPathIsRoot", "<ref file='common.xml' path=''/>", "first common last common "}),
    [](const ::testing::TestParamInfo<RefCase>& info) { return info.param.name; });

TEST(CompaundXml, FileElementKeepsItsDescendants)
{
    CTempDir dir;
    dir.Write("common.xml", kCommon);
    CCompaundXml doc(dir.PathWithSlash().c_str());
    doc.Parse("<root><ref file='common.xml' path='objects'/></root>");
    ASSERT_FALSE(doc.Error());
    EXPECT_EQ("object=a object=b object=c ", ChildNames(doc.RootElement()->FirstChildElement("objects")));
}

TEST(CompaundXml, SameDocumentReferenceCopiesSettings)
{
    CCompaundXml doc("/nowhere");
    // The path starts at the root although the reference sits inside <object>, which has no
    // <common>.
    doc.Parse("<root><common><settings a='1'/></common><object><ref path='common/settings'/></object></root>");
    ASSERT_FALSE(doc.Error());
    const TiXmlElement* copy = doc.RootElement()->FirstChildElement("object")->FirstChildElement();
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("settings", copy->Value());
    EXPECT_STREQ("1", copy->Attribute("a"));
}

TEST(CompaundXml, NestedFileIsResolvedAgainstTheSameBase)
{
    CTempDir dir;
    boost::filesystem::create_directories(dir / "sub");
    // The second.xml named here lies in the base directory; looked up beside first.xml it would
    // not be found.
    dir.Write("sub/first.xml", "<f><part><ref file='second.xml' path='inner'/></part></f>");
    dir.Write("second.xml", "<s><inner v='deep'/></s>");
    CCompaundXml doc(dir.PathWithSlash().c_str());
    doc.Parse("<root><ref file='sub/first.xml' path='part' childs=''/></root>");
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement* inner = doc.RootElement()->FirstChildElement("inner");
    ASSERT_NE(nullptr, inner);
    EXPECT_STREQ("deep", inner->Attribute("v"));
}

TEST(CompaundXml, BaseDirectoryGetsTrailingSlash)
{
    EXPECT_EQ("/etc/qor/", CCompaundXml("/etc/qor").GetBaseDir());
    EXPECT_EQ("/etc/qor/", CCompaundXml("/etc/qor/").GetBaseDir());
}

TEST(CompaundXml, MissingFileIsLoggedAndSetsTheOpenError)
{
    CTempDir dir;
    CLogCapture log;
    CCompaundXml doc(dir.PathWithSlash().c_str());
    doc.Parse("<root><ref file='absent.xml' path='x'/><ref path='later'/><later/></root>");
    EXPECT_TRUE(doc.Error());
    EXPECT_EQ(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());
    // The / binds tighter than the +, so the expected line holds the full path of the absent file.
    EXPECT_EQ(1,
              log.Count("Invalid ref in xml file or error on load file [filePath: " + dir / "absent.xml" + "]", 40000));
    // The failed reference stays; the later one is still resolved.
    EXPECT_EQ("ref later later ", ChildNames(doc.RootElement()));
}

TEST(CompaundXml, ReferenceToWhatIsNotARegularFileFailsToOpen)
{
    CTempDir dir;
    // Has to exist, or "sub" would fail merely as an absent name.
    boost::filesystem::create_directory(dir / "sub");
    // An empty name is the base directory itself; a device never ends.
    for (const char* file : {"", "sub", "/dev/zero"}) {
        CLogCapture log;
        CCompaundXml doc(dir.PathWithSlash().c_str());
        // An empty file attribute still makes a file reference; taken as absent, it would lead to
        // a path inside the document and the general error.
        doc.Parse((std::string("<root><ref file='") + file + "' path='x'/><ref path='later'/><later/></root>").c_str());
        EXPECT_TRUE(doc.Error()) << file;
        EXPECT_EQ(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId()) << file;
        EXPECT_EQ(1, log.Count("Invalid ref in xml file or error on load file", 40000)) << file;
        EXPECT_EQ("ref later later ", ChildNames(doc.RootElement())) << file;
    }
}

TEST(CompaundXml, WrongReferenceContentKeepsTheElement)
{
    // In turn: no path, neither attribute, a path that leads nowhere, and an empty step. The last
    // is refused although <a><b/></a> exists, so double slashes are not collapsed. A missing path
    // is an error, unlike an empty one.
    for (const char* ref : {"<ref file='common.xml'/>", "<ref/>", "<ref path='no/such'/>", "<ref path='a//b'/>"}) {
        CTempDir dir;
        dir.Write("common.xml", kCommon);
        CLogCapture log;
        CCompaundXml doc(dir.PathWithSlash().c_str());
        doc.Parse((std::string("<root><a><b/></a>") + ref + "</root>").c_str());
        EXPECT_TRUE(doc.Error()) << ref;
        EXPECT_EQ(TiXmlBase::TIXML_ERROR, doc.ErrorId()) << ref;
        EXPECT_EQ(1, log.Count("Wrong reference content", 40000)) << ref;
        EXPECT_EQ("a ref ", ChildNames(doc.RootElement())) << ref;
    }
}

TEST(CompaundXml, ReferenceCycleBetweenFilesIsStopped)
{
    CTempDir dir;
    // Resolving x needs y of b.xml, which needs x again; self.xml closes the loop within one file.
    dir.Write("a.xml", "<a><x><ref file='b.xml' path='y'/></x></a>");
    dir.Write("b.xml", "<b><y><ref file='a.xml' path='x'/></y></b>");
    dir.Write("self.xml", "<s><z><ref file='self.xml' path='z'/></z></s>");
    for (const char* file : {"a.xml", "self.xml"}) {
        CLogCapture log;
        CCompaundXml doc(dir.PathWithSlash().c_str());
        doc.Parse((std::string("<root><ref file='") + file + "' path=''/></root>").c_str());
        EXPECT_TRUE(doc.Error()) << file;
        EXPECT_GE(log.Count("Invalid ref in xml file or error on load file", 40000), 1) << file;
    }
}

TEST(CompaundXml, MalformedReferencedFileFailsTheDocument)
{
    CTempDir dir;
    // The file opens but does not parse, so the error must differ from the one for a failed open.
    dir.Write("bad.xml", "<bad><unclosed></bad>");
    CCompaundXml doc(dir.PathWithSlash().c_str());
    doc.Parse("<root><ref file='bad.xml' path=''/></root>");
    EXPECT_TRUE(doc.Error());
    EXPECT_NE(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());
}

}  // namespace

TEST(CompaundXml, SelfCopyingReferencesStopBeforeTheDocumentExplodes)
{
    // Each reference inside <x> copies <x> with the references resolved so
    // far: forty of them would ask for 2^40 elements.
    std::string refs;
    // The size doubles with each reference: ten make about a thousand elements, forty about 10^12.
    // The limit must therefore act during the resolving, not on the finished document.
    for (int i = 0; i < 40; ++i) refs += "<ref path='x'/>";
    CLogCapture log;
    CCompaundXml doc("");
    doc.Parse(("<root><x>" + refs + "</x></root>").c_str());
    EXPECT_TRUE(doc.Error());
    EXPECT_LE(1, log.Count("the references copy too many elements", 40000));
}

// A document, a referenced file, or what a reference copies in, nested past
// the bound fails the document at once with a line naming where; a
// reference that fills the document up to the bound is resolved.
TEST(CompaundXml, NestingPastTheBoundIsRefused)
{
    using test_support::NestedXml;
    struct Row
    {
        const char* what;
        std::string text;
        std::string logged;  // the refusal's line starts so
    };
    CTempDir dir;
    const std::string deepFile = dir.Write("deep.xml", NestedXml(20000));
    dir.Write("tall.xml", NestedXml(200));
    // The bound is 256 levels, the root included. Copying tall.xml at depth 57 gives 1 + 56 + 200
    // = 257, one too many. With path='a' and childs its two outer levels stay behind: 1 + 58 + 198
    // = 257. The column is where the reference starts: <root> takes 6 characters and each <a> 3,
    // so 6 + 56 * 3 = 174 puts it at 175, and 58 levels put it at 181.
    const Row rows[] = {
        {"document", "<root>" + NestedXml(20000) + "</root>", "XML конфигурация приложения: элементы вложены"},
        {"referenced file", "<root><ref file='deep.xml' path=''/></root>", "XML " + deepFile + ": элементы вложены"},
        {"copy", "<root>" + NestedXml(56, "<ref file='tall.xml' path=''/>") + "</root>",
         "XML конфигурация приложения: элементы вложены глубже 256 уровней (строка 1, столбец 175)"},
        {"copy of the children", "<root>" + NestedXml(58, "<ref file='tall.xml' path='a' childs=''/>") + "</root>",
         "XML конфигурация приложения: элементы вложены глубже 256 уровней (строка 1, столбец 181)"},
    };
    for (const Row& row : rows) {
        CLogCapture log;
        test_support::CWatchdog watchdog(row.what);
        CCompaundXml doc(dir.PathWithSlash().c_str());
        doc.Parse(row.text.c_str());
        EXPECT_TRUE(doc.Error()) << row.what;
        EXPECT_EQ(1, log.Count(row.logged, 40000)) << row.what << "\n" << log.All();
    }
    CCompaundXml doc(dir.PathWithSlash().c_str());
    // One level less than the refused copy: 1 + 55 + 200 = 256. Testing the height for equality
    // also catches a copy that was cut short.
    doc.Parse(("<root>" + NestedXml(55, "<ref file='tall.xml' path=''/>") + "</root>").c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    EXPECT_EQ(kMaxXmlDepth, CXmlDocument::Height(*doc.RootElement()));
}
