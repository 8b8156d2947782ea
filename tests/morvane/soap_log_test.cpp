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

#include <string>
#include <vector>

namespace qor_test {
namespace {

struct RecordingWriter : ISoapLogWriter
{
    ulmarsh::Interface* QueryInterface(const char*) override { return nullptr; }
    int Release() override { return 1; }
    int AddRef() override { return 1; }
    void Write(const char* channel, const char* text) override { lines.push_back(std::string(channel) + "|" + text); }
    std::vector<std::string> lines;
};

class SoapLogTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterSoapLogWriter(context(), &writer_); }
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
    SoapLogWrite(&send, "POST / HTTP/1.1\r\nHost: x\r\n", 26);
    const unsigned char bytes[] = {0x0A, 0xFF};
    SoapLogHexDump(&test_, bytes, 2);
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
    const std::pair<std::string, std::string> rows[] = {
        {"ABCDEFGHIJKLMNOP", "ABCDEF******MNOP"},
        {"ABCDEFGHIJKLMNOP=QRSTUVWXYZabcdefghij", "ABCDEF******MNOP=QRST******abcdefghij"},
        {"ABCDEFGH", "****EFGH"},
        {"ABCD", "ABCD"},
        {"", ""},
        {test_support::kSoapCardNumber, "400000******0002"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(loyalty::MaskClientID(row.first), row.second) << row.first;
}

// A request as the runtime sends it: secrets in headers and elements.
const char kRequest[] =
    "POST /svc HTTP/1.1\r\nHost: centre\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"
    "Content-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?><SOAP-ENV:Body><ns1:authPoints><request>"
    "<transaction><pan>4000000000000002</pan><track1>B4000000000000002^DOE/J^2512</track1>"
    "<ns1:track2>4000000000000002=25121010000000000000</ns1:track2><wyrdata>CARDDATA</wyrdata>"
    "</transaction><authentication><purchaseId>P-1</purchaseId><token>SECRETTOKEN</token>"
    "</authentication><pan/></request></ns1:authPoints></SOAP-ENV:Body>";

const char kMasked[] =
    "POST /svc HTTP/1.1\r\nHost: centre\r\nProxy-Authorization:***********************\r\n"
    "Content-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?><SOAP-ENV:Body><ns1:authPoints><request>"
    "<transaction><pan>400000******0002</pan><track1>****************************</track1>"
    "<ns1:track2>400000******0002=2512******0000000000</ns1:track2><wyrdata>********</wyrdata>"
    "</transaction><authentication><purchaseId>P-1</purchaseId><token>***********</token>"
    "</authentication><pan/></request></ns1:authPoints></SOAP-ENV:Body>";

// Wherever the runtime cuts the stream, nothing secret gets out and the
// whole comes out masked once the stream is complete.
TEST(SoapTrafficMaskerTest, MasksSecretsWhereverTheStreamIsCut)
{
    const std::string request = kRequest;
    for (size_t cut = 0; cut <= request.size(); ++cut)
    {
        loyalty::CSoapTrafficMasker masker;
        const std::string first = masker.Feed(request.data(), cut);
        const std::string second = masker.Feed(request.data() + cut, request.size() - cut);
        for (const std::string& part : {first, second})
        {
            EXPECT_EQ(part.find("00000000000002"), std::string::npos) << "cut at " << cut;
            EXPECT_EQ(part.find("dXNlcjpzZWNyZXQ"), std::string::npos) << "cut at " << cut;
            EXPECT_EQ(part.find("TOKEN"), std::string::npos) << "cut at " << cut;
            EXPECT_EQ(part.find("CARDDATA"), std::string::npos) << "cut at " << cut;
        }
        ASSERT_EQ(first + second, kMasked) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace qor_test
