// How the proxy reads what comes back: faults in SOAP 1.1 and 1.2 under any
// envelope prefix, odd HTTP statuses, unknown and repeated elements. The
// replies are exact bytes fed through a fake transport.

#include "FakeTransport.h"
#include "SoapTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace qor_test {
namespace {

// A SOAP version is told by this namespace URI, not by the prefix bound to it, so tests can vary
// the two independently: the fault rows pair the 1.2 URI once with "env" and once with "SOAP-ENV".
const char* const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

// A reply envelope whose body holds `body`; `header` non-empty adds a
// header with that content.
std::string Envelope(const std::string& body, const std::string& prefix = "SOAP-ENV",
                     const std::string& version = kSoap11, const std::string& header = "")
{
    // Only the chosen prefix, xsi and ns1 are bound here. A body may use ns1: freely, but any
    // envelope element inside it, such as a Fault, must carry the same prefix that is passed in,
    // or the prefix is undeclared and the XML is not well-formed.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + prefix + ":Envelope xmlns:" + prefix + "=\"" +
                      version +
                      "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                      " xmlns:ns1=\"urn:riridovo_points\">";
    // An empty header leaves the element out altogether rather than writing an empty one. The
    // header test depends on that difference, since its second reply must have no Header at all.
    if (!header.empty()) xml += "<" + prefix + ":Header>" + header + "</" + prefix + ":Header>";
    return xml + "<" + prefix + ":Body>" + body + "</" + prefix + ":Body></" + prefix + ":Envelope>";
}

std::string AuthAnswer(const std::string& response)
{
    // The argument goes in as it is, so the caller writes the response element itself. That lets
    // one test send two of them in a single answer.
    return Envelope("<ns1:authPointsResponse>" + response + "</ns1:authPointsResponse>");
}

// GoogleTest builds a new fixture for each test, so nothing leaks between tests, but calls within
// one test share the same proxy and its state. The header test needs that carry-over; the fault
// and HTTP status tables avoid it by making a proxy per row.
class ReplyReadingTest : public ::testing::Test
{
protected:
    ReplyReadingTest()
    {
        // With this flag char* strings hold UTF-8, which is what lets the Cyrillic texts in the
        // replies be compared with the literals in the tests.
        soap_set_imode(&proxy_, SOAP_C_UTFSTRING);
        soap_set_omode(&proxy_, SOAP_C_UTFSTRING);
        proxy_.soap_endpoint = "http://centre.test/axis/services/DORVOLoyaltyPCPoints_SoapPort";
    }

    // Calls authPoints against `reply` and returns the proxy's status.
    int Call(const std::string& reply)
    {
        // The reply has to be queued first, because authPoints sends the request and reads the
        // answer in one blocking call.
        transport_.Reply(reply);
        ns1__AuthRequestData request;
        // The answer goes into a member so that a test can look at what was read after the status
        // has been returned.
        return proxy_.authPoints(&request, answer_);
    }

    // The order of these members matters: transport_ is constructed from proxy_, so proxy_ must be
    // declared before it. Destruction runs in reverse, so the transport goes while the proxy still
    // exists.
    Proxy proxy_;
    FakeTransport transport_{proxy_};
    ns1__authPointsResponse answer_;
};

TEST_F(ReplyReadingTest, FaultsGiveTheirClassAndTexts)
{
    // The runtime classes a fault by its code only when the reply's envelope
    // prefix is the one of the proxy's namespace table ("SOAP-ENV"); under
    // another prefix the code is still read, as "SOAP-ENV:...", but the
    // class is the general SOAP_FAULT.
    struct Row
    {
        const char* name;
        std::string reply;
        int status;
        const char* code;
        const char* text;
        // Null means the detail is not checked, not that it has to be absent.
        const char* detail;
    };
    // Shared by the first and last rows, which differ only in HTTP status, 500 against 200, and
    // expect the same result: the fault in the body decides, not the status line. Its code is
    // written with SOAP-ENV, so it fits only an envelope with the default prefix.
    const std::string fault11 =
        "<faultcode>SOAP-ENV:Server</faultcode><faultstring>Сбой</faultstring>"
        "<detail><reason>17</reason></detail>";
    // The matching prefix alone does not give a specific class: ns1:Blocked arrives in a SOAP-ENV
    // envelope and still yields SOAP_FAULT, as its code is none of the standard ones. The two SOAP
    // 1.2 rows carry the same fault under different prefixes, giving SOAP_FAULT for env and
    // SOAP_SVR_FAULT for SOAP-ENV, though both codes read SOAP-ENV:Receiver.
    const Row rows[] = {
        {"SOAP 1.1 server fault",
         FakeTransport::Http("500 Internal Server Error", Envelope("<SOAP-ENV:Fault>" + fault11 + "</SOAP-ENV:Fault>")),
         SOAP_SVR_FAULT, "SOAP-ENV:Server", "Сбой", "<reason>17</reason>"},
        {"another envelope prefix",
         FakeTransport::Http(
             "500 Internal Server Error",
             Envelope(
                 "<soapenv:Fault><faultcode>soapenv:Client</faultcode><faultstring>bad</faultstring></soapenv:Fault>",
                 "soapenv")),
         SOAP_FAULT, "SOAP-ENV:Client", "bad", nullptr},
        {"fault code of the service's namespace",
         FakeTransport::Http("500 Internal Server Error",
                             Envelope("<SOAP-ENV:Fault><faultcode>ns1:Blocked</faultcode><faultstring>blocked</"
                                      "faultstring></SOAP-ENV:Fault>")),
         SOAP_FAULT, "ns1:Blocked", "blocked", nullptr},
        {"must understand",
         FakeTransport::Http("500 Internal Server Error",
                             Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:MustUnderstand</faultcode><faultstring>mu</"
                                      "faultstring></SOAP-ENV:Fault>")),
         SOAP_MUSTUNDERSTAND, "SOAP-ENV:MustUnderstand", "mu", nullptr},
        {"SOAP 1.2 receiver fault",
         FakeTransport::Http("500 Internal Server Error",
                             Envelope("<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code>"
                                      "<env:Reason><env:Text xml:lang=\"ru\">Отказ</env:Text></env:Reason></env:Fault>",
                                      "env", kSoap12),
                             "application/soap+xml; charset=utf-8"),
         SOAP_FAULT, "SOAP-ENV:Receiver", "Отказ", nullptr},
        {"SOAP 1.2 receiver fault under the table's prefix",
         FakeTransport::Http(
             "500 Internal Server Error",
             Envelope(
                 "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Receiver</SOAP-ENV:Value></SOAP-ENV:Code>"
                 "<SOAP-ENV:Reason><SOAP-ENV:Text "
                 "xml:lang=\"ru\">Отказ</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>",
                 "SOAP-ENV", kSoap12),
             "application/soap+xml; charset=utf-8"),
         SOAP_SVR_FAULT, "SOAP-ENV:Receiver", "Отказ", nullptr},
        {"fault with status 200",
         FakeTransport::Http("200 OK", Envelope("<SOAP-ENV:Fault>" + fault11 + "</SOAP-ENV:Fault>")), SOAP_SVR_FAULT,
         "SOAP-ENV:Server", "Сбой", "<reason>17</reason>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new proxy for each row keeps a fault left by one reply from satisfying the checks of
        // the next.
        Proxy proxy;
        FakeTransport transport(proxy);
        // Only the input mode is needed, as the texts compared here all come from the reply.
        soap_set_imode(&proxy, SOAP_C_UTFSTRING);
        proxy.soap_endpoint = "http://centre.test/";
        transport.Reply(row.reply);
        ns1__AuthRequestData request;
        ns1__authPointsResponse answer;
        EXPECT_EQ(proxy.authPoints(&request, answer), row.status);
        EXPECT_EQ(answer.response, nullptr);
        // ASSERT rather than EXPECT, because the fault is dereferenced next. A failure here leaves
        // the whole test, so the remaining rows are not run.
        ASSERT_NE(proxy.soap_fault(), nullptr);
        const SOAP_ENV__Fault& fault = *proxy.soap_fault();
        // SOAP 1.2 carries the code in Code/Value and SOAP 1.1 in faultcode, so the structure that
        // was filled tells which one to read. The fault's text needs no such choice, since
        // soap_fault_string() serves both versions.
        const char* code = fault.SOAP_ENV__Code ? fault.SOAP_ENV__Code->SOAP_ENV__Value : fault.faultcode;
        EXPECT_STREQ(code, row.code);
        ASSERT_NE(proxy.soap_fault_string(), nullptr);
        EXPECT_STREQ(proxy.soap_fault_string(), row.text);
        if (row.detail) {
            ASSERT_NE(proxy.soap_fault_detail(), nullptr);
            EXPECT_STREQ(proxy.soap_fault_detail(), row.detail);
        }
    }
}

TEST_F(ReplyReadingTest, OddHttpStatusesAreReportedOrPassedOver)
{
    const std::string good = AuthAnswer("<response><status><code>0</code></status></response>");
    struct Row
    {
        const char* name;
        std::string reply;
        // One int holds two kinds of result: runtime codes such as SOAP_OK or SOAP_EOF, and plain
        // HTTP statuses such as 404, which the proxy returns unchanged.
        int status;
    };
    // An HTML page gives different results depending on the status: with 404 the status itself is
    // returned, while with 200 the page is parsed and its html root is not an Envelope, hence
    // SOAP_TAG_MISMATCH. An interim 100 is passed over and the response after it is read.
    const Row rows[] = {
        {"100 Continue before the answer", "HTTP/1.1 100 Continue\r\n\r\n" + FakeTransport::Http("200 OK", good),
         SOAP_OK},
        {"chunked answer",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
             [&] {
                 char size[16];
                 // Chunk sizes are written in hexadecimal, so a body of 300 bytes would be
                 // announced as 12c. The whole envelope goes as one chunk, and the zero-sized
                 // chunk after it ends the body.
                 std::snprintf(size, sizeof size, "%zx", good.size());
                 return std::string(size);
             }() +
             "\r\n" + good + "\r\n0\r\n\r\n",
         SOAP_OK},
        {"404 with a page", FakeTransport::Http("404 Not Found", "<html>no</html>", "text/html"), 404},
        {"503 without a body", FakeTransport::Http("503 Service Unavailable", ""), 503},
        {"202 Accepted without a body", FakeTransport::Http("202 Accepted", ""), 202},
        {"200 with a page instead of SOAP", FakeTransport::Http("200 OK", "<html><body>hi</body></html>", "text/html"),
         SOAP_TAG_MISMATCH},
        // Neither the answer nor a fault in the body: the runtime reports
        // the HTTP status, never success.
        {"another operation's answer",
         FakeTransport::Http("200 OK", Envelope("<ns1:authGiftResponse><response/></ns1:authGiftResponse>")), 200},
        // No envelope could be read: the runtime reports the HTTP status.
        {"connection closed in the middle", FakeTransport::Http("200 OK", good).substr(0, 150), 200},
        {"nothing at all", "", SOAP_EOF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Proxy proxy;
        FakeTransport transport(proxy);
        proxy.soap_endpoint = "http://centre.test/";
        transport.Reply(row.reply);
        ns1__AuthRequestData request;
        ns1__authPointsResponse answer;
        EXPECT_EQ(proxy.authPoints(&request, answer), row.status);
        // The answer must be filled exactly when the call succeeds. The else branch matters most
        // for the rows returning 200, where the HTTP exchange went well but no answer was read.
        if (row.status == SOAP_OK) {
            ASSERT_NE(answer.response, nullptr);
            ASSERT_NE(answer.response->status, nullptr);
        } else
            EXPECT_EQ(answer.response, nullptr);
    }
}

// Calls an operation with no request against the queued reply; true when
// the answer's member was read.
template <class Request, class Answer, class Member>
std::function<bool(Proxy&)> MemberRead(int (Proxy::*operation)(Request, Answer&), Member Answer::*member)
{
    // Wrapping the two member pointers in a std::function hides the request and answer types, so
    // operations with different signatures fit in one table.
    return [operation, member](Proxy& proxy) {
        Answer answer;
        // Request is deduced as the operation's parameter type, so for a pointer parameter
        // Request() is a null pointer. The answer is local and new on each call, so a member read
        // earlier cannot make a later call look successful. False covers both a failed call and a
        // member that stayed null.
        return (proxy.*operation)(Request(), answer) == SOAP_OK && answer.*member != nullptr;
    };
}

TEST_F(ReplyReadingTest, EveryOperationReadsItsOwnAnswerElement)
{
    struct Row
    {
        // Used to build both the expected request element and the name of the answer element, so
        // it must be spelt exactly as on the wire.
        const char* operation;
        const char* member;  // the answer's child element
        std::function<bool(Proxy&)> memberRead;
    };
    // reverse and batchLoad answer with a status element directly; the other operations use
    // response. A new operation needs a row here with the right member name.
    const Row rows[] = {
        {"activate", "response", MemberRead(&Proxy::activate, &ns1__activateResponse::response)},
        {"linkCard", "response", MemberRead(&Proxy::linkCard, &ns1__linkCardResponse::response)},
        {"replaceCard", "response", MemberRead(&Proxy::replaceCard, &ns1__replaceCardResponse::response)},
        {"getInfo", "response", MemberRead(&Proxy::getInfo, &ns1__getInfoResponse::response)},
        {"getInfo2", "response", MemberRead(&Proxy::getInfo2, &ns1__getInfo2Response::response)},
        {"authPoints", "response", MemberRead(&Proxy::authPoints, &ns1__authPointsResponse::response)},
        {"authGift", "response", MemberRead(&Proxy::authGift, &ns1__authGiftResponse::response)},
        {"reverse", "status", MemberRead(&Proxy::reverse, &ns1__reverseResponse::status)},
        {"batchLoad", "status", MemberRead(&Proxy::batchLoad, &ns1__batchLoadResponse::status)},
        {"refund", "response", MemberRead(&Proxy::refund, &ns1__refundResponse::response)},
        {"echo", "response", MemberRead(&Proxy::echo, &ns1__echoResponse::response)},
        {"getAuthToken", "response", MemberRead(&Proxy::getAuthToken, &ns1__getAuthTokenResponse::response)},
        {"directPoints", "response", MemberRead(&Proxy::directPoints, &ns1__directPointsResponse::response)},
        {"setCardholder", "response", MemberRead(&Proxy::setCardholder, &ns1__setCardholderResponse::response)},
        {"getInfoDeals", "response", MemberRead(&Proxy::getInfoDeals, &ns1__getInfoDealsResponse::response)},
        {"authDeals", "response", MemberRead(&Proxy::authDeals, &ns1__authDealsResponse::response)},
        {"issueDeal", "response", MemberRead(&Proxy::issueDeal, &ns1__issueDealResponse::response)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const std::string answer = std::string("ns1:") + row.operation + "Response";
        const std::string member = row.member;
        // Picks the name this operation does not use: for reverse the member is status, so the
        // second reply holds response instead.
        const std::string other = member == "status" ? "response" : "status";
        // An empty element is enough, since its presence alone makes the member non-null. For
        // reverse the body is <ns1:reverseResponse><status></status></ns1:reverseResponse>.
        transport_.Reply(FakeTransport::Http(
            "200 OK", Envelope("<" + answer + "><" + member + "></" + member + "></" + answer + ">")));
        EXPECT_TRUE(row.memberRead(proxy_)) << proxy_.error;
        // Looks at the request sent by the call just made, so it must come before the next one.
        // The closing bracket in the pattern keeps getInfo from matching getInfo2 or getInfoDeals.
        EXPECT_NE(transport_.LastEnvelope().find(std::string("<ns1:") + row.operation + ">"), std::string::npos);
        // Under the other name the member is an unknown element, passed over.
        transport_.Reply(FakeTransport::Http(
            "200 OK", Envelope("<" + answer + "><" + other + "></" + other + "></" + answer + ">")));
        EXPECT_FALSE(row.memberRead(proxy_));
    }
}

TEST_F(ReplyReadingTest, UnknownElementsAreSkippedAndRepeatsIgnored)
{
    // Emptied first so that the lines examined below cannot come from calls made earlier.
    ClearDebugLines();
    // The unknown bonusLevel has a child of its own, so skipping it means consuming a whole
    // subtree before status can be read. The second response element must be dropped entirely:
    // were it to replace the first, pcId would be 99.
    ASSERT_EQ(
        Call(FakeTransport::Http("200 OK", AuthAnswer("<response>"
                                                      "<pcId>11</pcId>"
                                                      "<bonusLevel><deep>3</deep></bonusLevel>"
                                                      "<status><code>5</code><description>ok</description></status>"
                                                      "<pcId>12</pcId>"
                                                      "<chequeMessage>первое</chequeMessage>"
                                                      "</response>"
                                                      "<response><pcId>99</pcId></response>"))),
        SOAP_OK)
        << proxy_.error;
    // Optional members are pointers that stay null when their element is missing, so each is
    // asserted before it is dereferenced.
    ASSERT_NE(answer_.response, nullptr);
    ASSERT_NE(answer_.response->pcId, nullptr);
    EXPECT_EQ(*answer_.response->pcId, 11);  // the first of two
    ASSERT_NE(answer_.response->status, nullptr);
    EXPECT_EQ(answer_.response->status->code, 5);  // after an unknown element, out of order
    ASSERT_NE(answer_.response->chequeMessage, nullptr);
    EXPECT_STREQ(*answer_.response->chequeMessage, "первое");

    // The generated code's debug lines went to the hook, with this context.
    bool instantiated = false;
    bool ignored = false;
    for (const DebugLine& line : DebugLines()) {
        // The collected lines may belong to other contexts, and only those of this proxy count.
        if (line.soap != &proxy_) continue;
        EXPECT_EQ(line.channel, "Test");
        // rfind with position 0 can match only at the start, so this is a prefix test that ignores
        // whatever follows the parenthesis. The check after it compares the whole line, newline
        // included.
        instantiated |= line.text.rfind("soap_instantiate_ns1__AuthResponseData(", 0) == 0;
        ignored |= line.text == "IGNORING element 'bonusLevel'\n";
    }
    EXPECT_TRUE(instantiated);
    EXPECT_TRUE(ignored);
}

TEST_F(ReplyReadingTest, EnvelopeElementsInsideTheAnswerAreRejected)
{
    // Unlike bonusLevel above, an unexpected element from the envelope's own namespace is not
    // skipped: a Body nested in the response fails the call.
    EXPECT_EQ(Call(FakeTransport::Http("200 OK", AuthAnswer("<response><SOAP-ENV:Body/></response>"))),
              SOAP_TAG_MISMATCH);
}

TEST_F(ReplyReadingTest, AnAnswerHeaderMakesTheNextRequestCarryOne)
{
    const std::string answer = "<ns1:authPointsResponse><response/></ns1:authPointsResponse>";
    // The trace entry is unknown to the proxy but not marked mustUnderstand, so the call still
    // succeeds, and the header object is kept in the proxy.
    ASSERT_EQ(Call(FakeTransport::Http(
                  "200 OK", Envelope(answer, "SOAP-ENV", kSoap11, "<x:trace xmlns:x=\"urn:x\">1</x:trace>"))),
              SOAP_OK);
    EXPECT_NE(proxy_.soap_header(), nullptr);
    // Must go through the same proxy, because the header left by the first reply is what this
    // request sends.
    ASSERT_EQ(Call(FakeTransport::Http("200 OK", Envelope(answer))), SOAP_OK);
    // The request went out before the second reply was read, so it still shows the first reply's
    // header. The element is empty: the trace entry itself is not sent back.
    EXPECT_NE(transport_.LastEnvelope().find("<SOAP-ENV:Header></SOAP-ENV:Header>"), std::string::npos)
        << transport_.LastEnvelope();
    // The second reply had no Header, and reading it cleared the one kept from the first.
    EXPECT_EQ(proxy_.soap_header(), nullptr);
}

TEST_F(ReplyReadingTest, AHeaderEntryThatMustBeUnderstoodFailsTheCall)
{
    const std::string answer = "<ns1:authPointsResponse><response/></ns1:authPointsResponse>";
    // Apart from the entry's name, the mustUnderstand mark is what separates this reply from the
    // accepted one in the previous test. The body holds a valid answer, so the header alone fails
    // the call. The status equals that of the MustUnderstand fault row, but here the proxy raises
    // it itself instead of reading it from a fault.
    EXPECT_EQ(Call(FakeTransport::Http("200 OK",
                                       Envelope(answer, "SOAP-ENV", kSoap11,
                                                "<x:lock xmlns:x=\"urn:x\" SOAP-ENV:mustUnderstand=\"1\">1</x:lock>"))),
              SOAP_MUSTUNDERSTAND);
}

}  // namespace
}  // namespace qor_test
