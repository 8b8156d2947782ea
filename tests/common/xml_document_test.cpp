// The guarded TinyXML document: text nested deeper than the bound is refused
// before TinyXML builds it, and the scan that decides it reads markup exactly
// as TinyXML does.
#include "common/xml_document.h"
#include "common/xml_file.h"
#include "support/DeepXml.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using test_support::NestedXml;

std::string Nested(int levels, const std::string& inside = "")
{
    return NestedXml(levels, inside);
}

// The deepest element TinyXML built, counting the root as 1.
int Depth(const TiXmlNode& node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
        deepest = std::max(deepest, Depth(*child));
    return deepest + (node.ToElement() != nullptr ? 1 : 0);
}

TEST(XmlDepth, ADocumentAtTheBoundIsRead)
{
    CXmlDocument document;
    document.Parse(("<?xml version=\"1.0\"?>" + Nested(kMaxXmlDepth - 1, "<b x='1'/>text")).c_str());
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    EXPECT_EQ(kMaxXmlDepth, CXmlDocument::Height(*document.RootElement()));
}

struct DeepRow
{
    const char* name;
    std::string text;
    int row;
    int column;
};

class DeepDocuments : public ::testing::TestWithParam<DeepRow>
{};

TEST_P(DeepDocuments, AreRefusedBeforeTinyXmlReadsThem)
{
    test_support::CLogCapture log;
    test_support::CWatchdog watchdog(GetParam().name);
    CXmlDocument document("test text");
    EXPECT_EQ(nullptr, document.Parse(GetParam().text.c_str()));
    EXPECT_TRUE(document.Error());
    EXPECT_EQ(TiXmlBase::TIXML_ERROR, document.ErrorId());
    EXPECT_EQ(nullptr, document.FirstChild());
    const std::string line = "XML test text: элементы вложены глубже 256 уровней (строка " +
                             std::to_string(GetParam().row) + ", столбец " + std::to_string(GetParam().column) +
                             "), документ не читается";
    EXPECT_EQ(1, log.Count(line, 40000)) << log.All();
}

INSTANTIATE_TEST_SUITE_P(
    Xml, DeepDocuments,
    ::testing::Values(DeepRow{"OneLevelTooDeep", Nested(kMaxXmlDepth + 1), 1, 3 * kMaxXmlDepth + 1},
                      DeepRow{"TwentyThousandLevels", Nested(20000), 1, 3 * kMaxXmlDepth + 1},
                      DeepRow{"AnEmptyElementTooDeep", Nested(kMaxXmlDepth, "<b/>"), 1, 3 * kMaxXmlDepth + 1},
                      DeepRow{"RowAndColumn", "<?xml version='1.0'?>\n" + Nested(kMaxXmlDepth, "\n  <b/>"), 2 + 1, 3},
                      // Closing tags TinyXML never reads as such do not make it shallower.
                      DeepRow{"ClosingTagsInsideOtherMarkup",
                              Nested(kMaxXmlDepth - 1, "<c x='</a></a>'><!-- </a> --><![CDATA[</a>]]><d/></c>"), 1,
                              3 * (kMaxXmlDepth - 1) + 46}),
    [](const ::testing::TestParamInfo<DeepRow>& info) { return std::string(info.param.name); });

// Markup that only looks like elements, where TinyXML builds none.
TEST(XmlDepth, OpeningTagsInsideOtherMarkupDoNotCount)
{
    const std::string many = Nested(kMaxXmlDepth * 2);
    const std::string rows[] = {
        "<r><!--" + many + "--></r>",
        "<r><![CDATA[" + many + "]]></r>",
        "<r x='" + many + "'/>",
        "<?xml version='1.0'?><!DOCTYPE r><r>&lt;a&gt;&lt;a&gt;</r>",
    };
    for (const std::string& text : rows) {
        CXmlDocument document;
        document.Parse(text.c_str());
        EXPECT_FALSE(document.Error()) << text.substr(0, 80) << ": " << document.ErrorDesc();
    }
}

// A configuration file is named in the refusal; one at the bound loads.
TEST(XmlDepth, FilesAreNamedInTheRefusal)
{
    test_support::CTempDir dir;
    const std::string deep = dir.Write("deep.xml", Nested(5000));
    const std::string fits = dir.Write("fits.xml", "<?xml version='1.0'?>\r\n" + Nested(kMaxXmlDepth));
    test_support::CLogCapture log;
    test_support::CWatchdog watchdog("LoadXmlFile");
    CXmlDocument document;
    EXPECT_FALSE(LoadXmlFile(document, deep));
    EXPECT_EQ(1, log.Count("XML " + deep + ": элементы вложены глубже 256 уровней (строка 1, столбец 769)"))
        << log.All();
    CXmlDocument other;
    EXPECT_TRUE(LoadXmlFile(other, fits)) << other.ErrorDesc();
}

// The scan against TinyXML itself, on random texts made of the pieces
// where their readings could part: the scan refuses exactly the texts in
// which TinyXML builds an element deeper than the bound, in each encoding.
TEST(XmlDepth, TheScanReadsMarkupAsTinyXmlDoes)
{
    const std::vector<std::string> pieces = {
        "<a>",
        "<a>",
        "<a>",
        "</a>",
        "</a>",
        "<b/>",
        "<b x='",
        "<b x=\"",
        " y=1",
        "<a y=1 y=2>",
        "'",
        "\"",
        ">",
        "/>",
        "<",
        " ",
        "\n",
        "t",
        "=",
        "<!--",
        "-->",
        "-",
        "<![CDATA[",
        "]]>",
        "<?xml version='1.0' encoding='UTF-8'?>",
        "<?xml encoding='win'?>",
        "<?xml version='>",
        "<?x",
        "<!D",
        "&#",
        "#65;",
        "&#x",
        "x41;",
        "&lt;",
        "&",
        ";",
        "\xC3",
        "\xE2",
        "\xF0",
        "\xEF\xBB\xBF",
        "\xEF\xBF\xBE",
        "</a >",
        "</ a>",
        "<_",
        "<1",
    };
    const TiXmlEncoding encodings[] = {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY};
    const int limit = 3;
    std::mt19937 random(20261213);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    int refused = 0;
    for (int i = 0; i < 40000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
        // TinyXML itself reads past the end of a text that ends inside a
        // UTF-8 sequence: the NULs keep its reading within this one.
        const std::string padded = text + std::string(4, '\0');
        for (const TiXmlEncoding encoding : encodings) {
            TiXmlDocument tinyxml;
            tinyxml.Parse(padded.c_str(), nullptr, encoding);
            const bool deep = Depth(tinyxml) > limit;
            const bool found = CXmlDocument::FindTooDeep(text.c_str(), encoding, limit) != nullptr;
            ASSERT_EQ(deep, found) << "encoding " << encoding << ": " << text;
            refused += found ? 1 : 0;
        }
    }
    // Both answers came up often.
    EXPECT_LT(100, refused);
}

// A text that ends inside a UTF-8 sequence: TinyXML steps over the whole
// sequence, NUL included, and reads on in whatever memory follows. Here
// markup follows the NUL: neither the scan nor the parse may read it, and the
// document reads as TinyXML reads the same text followed by NULs.
TEST(XmlDepth, ASequenceCutByTheEndOfTheTextIsReadWithinIt)
{
    const std::string cuts[] = {
        "<a>\x01\x01\x01\x01\x01\x01\x01\x01\xC2\xC1,\xC3",
        "< \">\xEF\xBB\xBF<a>\x01\x01\x01\xF0",
        "<a>t\xE2",
    };
    const std::string beyond = std::string(1, '\0') + "zzz<b><c/></b></a>";
    for (const std::string& cut : cuts) {
        const std::string memory = cut + beyond;
        for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8}) {
            EXPECT_EQ(nullptr, CXmlDocument::FindTooDeep(memory.c_str(), encoding, 1)) << cut;
            CXmlDocument document;
            document.Parse(memory.c_str(), nullptr, encoding);
            TiXmlDocument tinyxml;
            tinyxml.Parse((cut + std::string(4, '\0')).c_str(), nullptr, encoding);
            EXPECT_EQ(tinyxml.Error(), document.Error()) << cut;
            EXPECT_EQ(Depth(tinyxml), Depth(document)) << cut;
        }
    }
}

}  // namespace
