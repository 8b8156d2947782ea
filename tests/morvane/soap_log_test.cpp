// The SOAP log: registry, sinks, the writer object and the masking of the
// traffic it shows.

#include "mask_client_id.h"
#include "soap_log.h"
#include "soap_loger.h"
#include "soap_traffic_masker.h"
#include "support/FakeFactory.h"
#include "support/LogCapture.h"
#include "wrapper.h"
#include "support/TestSecrets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qor_test {
namespace {

// Keeps what the sinks hand over as "channel|text" strings for the tests to compare. AddRef and
// Release return a constant and count nothing, so the object can live on the stack or inside a
// fixture, and no Release can delete it.
struct RecordingWriter : ISoapLogWriter
{
    ulmarsh::Interface* QueryInterface(const char*) override { return nullptr; }
    int Release() override { return 1; }
    int AddRef() override { return 1; }
    void Write(const char* channel, const char* text) override { lines.push_back(std::string(channel) + "|" + text); }
    bool Heard() override { return true; }
    std::vector<std::string> lines;
};

// Gives a test a registered writer and a target on channel Test. No soap structure lies behind
// context(): it is the address of an int, so the code under test may use it as a key but must not
// read through it.
class SoapLogTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterSoapLogWriter(context(), &writer_); }
    // Takes the pointer to writer_ out of the registry before the fixture dies. One test has
    // already unregistered the context by then, so a second call has to be harmless.
    void TearDown() override { UnregisterSoapLogWriter(context()); }
    struct soap* context() { return reinterpret_cast<struct soap*>(&contextTag_); }

    int contextTag_ = 0;
    RecordingWriter writer_;
    const SoapLogTarget test_{"Test", context()};
};

TEST_F(SoapLogTest, SinksWriteOneLineWithBlanksForLineFeeds)
{
    SoapLogPrintf(&test_, "Read %u bytes\nfrom socket=%d\r\n", 12u, 7);
    const SoapLogTarget send{"Send", context()};
    // The length counts both line ends: 15 + 2 + 7 + 2 = 26. Line feeds become blanks while
    // carriage returns stay.
    SoapLogWrite(&send, "POST / HTTP/1.1\r\nHost: x\r\n", 26);
    const unsigned char bytes[] = {0x0A, 0xFF};
    SoapLogHexDump(&test_, bytes, 2);
    // A null format still yields a line, with empty text after the channel.
    SoapLogPrintf(&test_, nullptr);
    const std::vector<std::string> expected = {
        "Test|Read 12 bytes from socket=7\r ",
        "Send|POST / HTTP/1.1\r Host: x\r ",
        "Test|0A  FF  ",
        "Test|",
    };
    EXPECT_EQ(writer_.lines, expected);
}

TEST_F(SoapLogTest, OnlyRegisteredContextsAreLoggedAndTheFirstWriterStays)
{
    RecordingWriter second;
    // The context already has a writer, so this registration changes nothing: "one" goes to
    // writer_, and "gone", written after the unregistering, reaches neither writer.
    RegisterSoapLogWriter(context(), &second);
    SoapLogPrintf(&test_, "one");
    int otherTag = 0;
    const SoapLogTarget other{"Test", reinterpret_cast<struct soap*>(&otherTag)};
    SoapLogPrintf(&other, "never");
    UnregisterSoapLogWriter(context());
    SoapLogPrintf(&test_, "gone");
    EXPECT_EQ(writer_.lines, std::vector<std::string>{"Test|one"});
    EXPECT_TRUE(second.lines.empty());
}

TEST(SoapLogerTest, WritesChannelAndTextAtDbg)
{
    test_support::CLogCapture capture;
    auto* factory = new test_support::CFakeFactory;
    factory->Add(CSoapLoger::TypeId, "SoapLogger", &ulmarsh::CreateObjectOf<CSoapLoger>);
    auto* writer = static_cast<ISoapLogWriter*>(factory->CreateObject("SoapLogger", ISoapLogWriter::IID, nullptr));
    ASSERT_NE(writer, nullptr);
    writer->Write("Recv", "HTTP/1.1 200 OK");
    writer->Release();
    factory->Release();
    const auto lines = capture.TextsAt(ulmarsh::LOG_DBG);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "SOAP(Recv) HTTP/1.1 200 OK");
}

TEST(MaskClientIdTest, HidesAroundTheSeparator)
{
    // Up to six characters are hidden, starting four away from the separator, or from the end when
    // there is none. In the second row MNOP and QRST stay beside the "=", and the six on the far
    // side of each are hidden. Eight characters leave four to hide, four leave none.
    const std::pair<std::string, std::string> rows[] = {
        {"ABCDEFGHIJKLMNOP", "ABCDEF******MNOP"},
        {"ABCDEFGHIJKLMNOP=QRSTUVWXYZabcdefghij", "ABCDEF******MNOP=QRST******abcdefghij"},
        {"ABCDEFGH", "****EFGH"},
        {"ABCD", "ABCD"},
        {"", ""},
        {test_support::kSoapCardNumber, "400000******0002"},
    };
    for (const auto& row : rows) EXPECT_EQ(loyalty::MaskClientID(row.first), row.second) << row.first;
}

// A request as the runtime sends it: secrets in headers and elements.
const char kRequest[] =
    "POST /svc HTTP/1.1\r\nHost: centre\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"
    "Content-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?><SOAP-ENV:Body><ns1:authPoints><request>"
    "<transaction><pan>4000000000000002</pan><track1>B4000000000000002^DOE/J^2512</track1>"
    "<ns1:track2>4000000000000002=25121010000000000000</ns1:track2><wyrdata>CARDDATA</wyrdata>"
    "</transaction><authentication><purchaseId>P-1</purchaseId><token>SECRETTOKEN</token>"
    "</authentication><pan/></request></ns1:authPoints></SOAP-ENV:Body>";

// Each hidden character becomes one asterisk, so lengths do not change: the header value is 23
// long with its leading blank, track1 is 28. A pan keeps its first six and last four digits, and
// track2 also loses everything after the "=".
const char kMasked[] =
    "POST /svc HTTP/1.1\r\nHost: centre\r\nProxy-Authorization:***********************\r\n"
    "Content-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?><SOAP-ENV:Body><ns1:authPoints><request>"
    "<transaction><pan>400000******0002</pan><track1>****************************</track1>"
    "<ns1:track2>400000******0002=********************</ns1:track2><wyrdata>********</wyrdata>"
    "</transaction><authentication><purchaseId>P-1</purchaseId><token>***********</token>"
    "</authentication><pan/></request></ns1:authPoints></SOAP-ENV:Body>";

// Feeds text in two parts cut at every place: nothing secret gets out of
// either part, and the whole comes out as expected once the stream is
// complete.
void ExpectMaskedWhereverCut(const std::string& text, const std::string& expected,
                             const std::vector<std::string>& secrets)
{
    // Both ends are included, so the masker also meets an empty first part and an empty second
    // part.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        // The masker carries state from one Feed to the next, so each cut needs a new one.
        loyalty::CSoapTrafficMasker masker;
        const std::string first = masker.Feed(text.data(), cut);
        const std::string second = masker.Feed(text.data() + cut, text.size() - cut);
        for (const std::string& part : {first, second}) {
            for (const std::string& secret : secrets)
                EXPECT_EQ(part.find(secret), std::string::npos) << secret << " cut at " << cut;
        }
        // No finishing call follows the second Feed, so whatever the masker held back must have
        // come out by now. It has to hold back an unfinished value, because which digits may show
        // depends on the full length.
        ASSERT_EQ(first + second, expected) << "cut at " << cut;
    }
}

TEST(SoapTrafficMaskerTest, MasksSecretsWhereverTheStreamIsCut)
{
    // The secrets are pieces that masking must remove. The card piece is its last 14 digits, since
    // the last four alone are allowed to show.
    ExpectMaskedWhereverCut(kRequest, kMasked,
                            {"00000000000002", "dXNlcjpzZWNyZXQ", "TOKEN", "CARDDATA", "=2512", "DOE"});
}

struct MaskRow
{
    const char* name;
    std::string text;
    std::string masked;
};

const std::string kCard = test_support::kSoapCardNumber;  // 4000000000000002
// Built from kCard, and used by the table below, so these definitions must keep their order.
const std::string kSoapTrack2 = kCard + "=25121010000000000000";

// The same values wherever they stand in the message.
const MaskRow kMaskRows[] = {
    {"AttributeNamedPan", "<transaction pan=\"" + kCard + "\" x=\"1\"/>",
     "<transaction pan=\"400000******0002\" x=\"1\"/>"},
    {"AttributeWithPrefixAndBlanks", "<t ns1:track2 = '" + kSoapTrack2 + "'>x</t>",
     "<t ns1:track2 = '400000******0002=********************'>x</t>"},
    {"AttributeWhole", "<a id=\"7\" token=\"SECRETTOKEN\" wyrdata='CARDDATA'>",
     "<a id=\"7\" token=\"***********\" wyrdata='********'>"},
    {"AttributeUnquoted", "<a pan=" + kCard + " b=1>", "<a pan=400000******0002 b=1>"},
    {"AttributeAfterALongTag", "<a" + std::string(300, 'x') + "=\"1\" pan=\"" + kCard + "\">",
     "<a" + std::string(300, 'x') + "=\"1\" pan=\"400000******0002\">"},
    {"AttributeOfAnotherName", "<a panel=\"ABCDEFGHIJKLMNOP\" pan=\"\"/>", "<a panel=\"ABCDEFGHIJKLMNOP\" pan=\"\"/>"},
    {"CdataContent", "<pan><![CDATA[" + kCard + "]]></pan>", "<pan><![CDATA[400000******0002]]></pan>"},
    {"CdataTrack2", "<track2><![CDATA[" + kSoapTrack2 + "]]></track2>",
     "<track2><![CDATA[400000******0002=********************]]></track2>"},
    {"CdataWhole", "<track1><![CDATA[B" + kCard + "^DOE/J^2512]]></track1>",
     "<track1><![CDATA[" + std::string(28, '*') + "]]></track1>"},
    {"TextAndCdataMakeOneValue", "<pan>4000<![CDATA[000000000002]]></pan>", "<pan>4000<![CDATA[00******0002]]></pan>"},
    {"CommentInsideTheValue", "<pan>4000<!-- note -->000000000002</pan>", "<pan>4000<!--******-->00******0002</pan>"},
    {"EntityInTheValue", "<pan>&#52;000000000000002</pan>", "<pan>" + std::string(20, '*') + "</pan>"},
    {"BlankInTheValue", "<pan> " + kCard + "</pan>", "<pan>" + std::string(17, '*') + "</pan>"},
    {"ElementInsideCdata", "<note><![CDATA[<pan>" + kCard + "</pan>]]></note>",
     "<note><![CDATA[<pan>400000******0002</pan>]]></note>"},
    {"ElementInsideComment", "<!-- <token>SECRETTOKEN</token> -->", "<!-- <token>***********</token> -->"},
    {"EmptyElements", "<pan/><pan a=\"1\"/><pan></pan>", "<pan/><pan a=\"1\"/><pan></pan>"},
};

class SoapTrafficMaskerRows : public ::testing::TestWithParam<MaskRow>
{};

TEST_P(SoapTrafficMaskerRows, HidesTheValueWhereverTheStreamIsCut)
{
    // In rows where markup splits the number, the card piece is not in the input at all, and the
    // comparison with the masked text does the work. There the digits count as one value: 4000 and
    // then 000000000002 give 4000 and 00******0002. An entity or a blank in the value hides it
    // whole.
    ExpectMaskedWhereverCut(GetParam().text, GetParam().masked, {"00000000000002", "=2512", "TOKEN", "CARDDATA"});
}

// The row's name becomes part of the test's name, so it must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Positions, SoapTrafficMaskerRows, ::testing::ValuesIn(kMaskRows),
                         [](const ::testing::TestParamInfo<MaskRow>& info) { return info.param.name; });

// A fragment may start inside a value, after the name that marks it, or end
// before the value does.
TEST(SoapTrafficMaskerTest, FragmentsHideCardNumbersWithoutTheirNames)
{
    // Without both the name and the end of a value, the six and four digits to show cannot be
    // told, so the whole run is hidden: 16 digits in the first row, 8 in the third. The 11 digits
    // in the b element stay.
    const std::pair<std::string, std::string> rows[] = {
        {"n>" + kCard + "</pan><b>12345678901</b>", "n>" + std::string(16, '*') + "</pan><b>12345678901</b>"},
        {"<track2>" + kSoapTrack2, "<track2>" + std::string(kSoapTrack2.size(), '*')},
        {"<a pan=\"40000000", "<a pan=\"********"},
        {"=2512101000000</track2><x", "=*************</track2><x"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(loyalty::MaskTrafficFragment(row.first.data(), row.first.size()), row.second) << row.first;
}

TEST_F(SoapLogTest, HexDumpsShowTheBytesMasked)
{
    const std::string bytes = "n>" + kCard + "</pan>";
    SoapLogHexDump(&test_, bytes.data(), bytes.size());
    ASSERT_EQ(writer_.lines.size(), 1u);
    std::string expected = "Test|";
    // Masking comes before the conversion to hex, so each hidden digit is dumped as 2A, the code
    // of the asterisk.
    for (const char c : "n>" + std::string(16, '*') + "</pan>") {
        char digits[8];
        // The cast keeps a byte of 0x80 or more from being widened as a negative number, which
        // would print eight digits.
        std::snprintf(digits, sizeof digits, "%2.2X  ", static_cast<unsigned char>(c));
        expected += digits;
    }
    EXPECT_EQ(writer_.lines[0], expected);
}

}  // namespace
}  // namespace qor_test
