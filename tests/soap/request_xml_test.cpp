// The request envelopes the proxy writes, compared with golden XML: element
// names and order, nil for required members, left-out optional members, the
// choices, the SOAP action and the literal style.

#include "FakeTransport.h"
#include "SoapTestSupport.h"
#include "support/TestSecrets.h"

#include <gtest/gtest.h>

#include <functional>

namespace qor_test {
namespace {

// Text slots for the members held through a pointer to a text.
struct Texts
{
    // The generated members are plain char*, so the literals are cast and must not be written
    // through. kTransaction spells this number out as 4000000000000002, so the constant and the
    // golden text have to change together.
    char* pan = const_cast<char*>(test_support::kSoapCardNumber);
    char* wyrdata = const_cast<char*>("abc");
    char* token = const_cast<char*>("tok");
    char* attrValue = const_cast<char*>("red");
    // A pointer to the text "0" is still a set member. The setCardholder row uses it to show that
    // such a flag is written as 0 and not left out.
    char* zero = const_cast<char*>("0");
    char* one = const_cast<char*>("1");
    char* rub = const_cast<char*>("RUB");
    char* origTerminal = const_cast<char*>("t-0");
    char* origLocation = const_cast<char*>("l-0");
    char* start = const_cast<char*>("20260101000000");
    // Tells a zero value apart from an absent one: directPoints sends it through promoId and
    // expects <promoId>0</promoId>.
    LONG64 zeroLong = 0;
    LONG64 ten = 10;
    LONG64 partner = 77;
    // Larger than 32 bits can hold (4294967295 at most), so a typeId narrowed on its way to the
    // XML would no longer read 5000000000.
    LONG64 dealType = 5000000000LL;
    // The highest unsigned 64-bit value. Printed as a signed number it would come out as -1, so
    // kCheque catches a wrong conversion.
    ULONG64 position = 18446744073709551615ULL;
};

// A request whose every member is set, nested records included.
struct FullRequests
{
    // Many members point at other members of the same object, these slots included. A copy would
    // keep pointing into its source, so build the object in place and keep it alive until the call
    // returns.
    Texts t;
    ns1__ExtParam param;
    // A sequence is written from a count and an array of pointers to items, so a single item also
    // needs such an array.
    ns1__ExtParam* params[1] = {&param};
    ns1__ExtParamSeq paramSeq;
    ns1__Extension extension;
    ns1__Extension* extensions[1] = {&extension};
    ns1__ExtensionSeq extensionSeq;
    ns1__TransactionData transaction;
    ns1__PaymentItem cash, card;
    ns1__PaymentItem* payItems[2] = {&cash, &card};
    ns1__Payment payment;
    ns1__ChequeItemAttr attr;
    ns1__ChequeItemAttr* attrs[1] = {&attr};
    ns1__ChequeItemAttrSeq attrSeq;
    ns1__ChequeItem line;
    ns1__ChequeItem* lines[1] = {&line};
    ns1__Cheque cheque;
    ns1__Authentication authentication;
    ns1__AuthRequestData auth;
    ns1__RefundRequestData refund;
    ns1__LinkRequestData link;
    ns1__Deal firstCoupon, secondCoupon;
    ns1__Deal* coupons[2] = {&firstCoupon, &secondCoupon};
    ns1__DealSeq deals;
    ns1__AuthDealsRequestData authDeals;
    ns1__IssuedDeal issuedDeal;
    ns1__IssueDealRequestData issueDeal;
    // The constructor leaves this and the three members after it alone. The "fresh" rows send them
    // to show what a default-constructed request writes: nil for required texts and records, 0 for
    // numbers held by value.
    ns1__AuthDealsRequestData freshAuthDeals;
    ns1__AuthRequestData freshAuth;
    ns1__RefundRequestData freshRefund;
    ns1__TransactionData freshTransaction;

    // Joins the records into trees by address, so one transaction, payment and cheque serve
    // several requests. A row that changes one of them changes it in each request that points to
    // it.
    FullRequests()
    {
        param.name = const_cast<char*>("k");
        param.value = const_cast<char*>("v");
        // Count and array go together: __sizeitem says how many slots of item are read, so it must
        // not exceed the array's length.
        paramSeq.__sizeitem = 1;
        paramSeq.item = params;
        extension.type = const_cast<char*>("loyalty");
        extension.critical = const_cast<char*>("n");
        extension.params = &paramSeq;
        extensionSeq.__sizeitem = 1;
        extensionSeq.item = extensions;
        transaction.id = const_cast<char*>("T-1");
        transaction.terminal = const_cast<char*>("term-7");
        transaction.location = const_cast<char*>("shop-3");
        transaction.partnerId = 42;
        // The selector decides which member of the choice is written, and the pointer supplies its
        // value. Setting just the pointer is not enough, as the row with selector 10 shows.
        transaction.__union_TransactionData = SOAP_UNION__ns1__union_TransactionData_pan;
        transaction.union_TransactionData.pan = &t.pan;
        transaction.dateTime = const_cast<char*>("20261212140000");
        transaction.extensions = &extensionSeq;
        cash.payMeans = const_cast<char*>("cash");
        cash.amount = 1000;
        card.payMeans = const_cast<char*>("card");
        // A negative amount checks that the sign survives. The figures also add up: 1000 in cash
        // and -250 by card make the 750 used for the requests and the cheque line.
        card.amount = -250;
        payment.__sizeitem = 2;
        payment.item = payItems;
        attr.name = const_cast<char*>("colour");
        attr.value = &t.attrValue;
        attrSeq.__sizeitem = 1;
        attrSeq.item = attrs;
        // Cyrillic text held as UTF-8 bytes. It matches kCheque because the test sets
        // SOAP_C_UTFSTRING on the proxy before sending.
        line.product = const_cast<char*>("Молоко");
        // 1.5 is exact in binary, so the float prints as 1.5 with no rounding digits to upset the
        // comparison.
        line.quantity = 1.5f;
        line.amount = 750;
        line.position = &t.position;
        line.attributes = &attrSeq;
        cheque.__sizeitem = 1;
        cheque.item = lines;
        authentication.purchaseId = const_cast<char*>("P-9");
        authentication.token = &t.token;
        auth.transaction = &transaction;
        auth.amount = 750;
        auth.currency = const_cast<char*>("RUB");
        auth.payment = &payment;
        auth.cheque = &cheque;
        auth.authentication = &authentication;
        refund.transaction = &transaction;
        refund.payment = &payment;
        refund.amount = 750;
        refund.currency = const_cast<char*>("RUB");
        refund.origId = const_cast<char*>("T-0");
        refund.origTerminal = &t.origTerminal;
        refund.origLocation = &t.origLocation;
        refund.origPartnerId = &t.partner;
        refund.cheque = &cheque;
        link.transaction = &transaction;
        // Selector 7 goes with wyrdata, which the linkCard row expects after the transaction. The
        // replaceCard row changes it to 8 and expects no identifier.
        link.__union_LinkRequestData = 7;
        link.union_LinkRequestData.wyrdata = &t.wyrdata;
        // One id beyond 32 bits and one small one, so the authDeals row checks both the width of
        // the number and the order of the items.
        firstCoupon.id = 5000000001LL;
        secondCoupon.id = 2;
        deals.__sizeitem = 2;
        deals.item = coupons;
        authDeals.transaction = &transaction;
        authDeals.deals = &deals;
        issuedDeal.typeId = t.dealType;
        // startDate is held through a pointer and typeId by value, so a deal can go without a
        // start date but not without a type number.
        issuedDeal.startDate = &t.start;
        issueDeal.transaction = &transaction;
        issueDeal.deal = &issuedDeal;
    }
};

// Holds the content without an enclosing element, because the operations name that element
// differently: getInfoDeals puts it in <request>, reverse in <transaction>. The chosen identifier,
// pan, stands between partnerId and dateTime.
const std::string kTransaction =
    "<id>T-1</id><terminal>term-7</terminal><location>shop-3</location><partnerId>42</partnerId>"
    "<pan>4000000000000002</pan><dateTime>20261212140000</dateTime>"
    "<extensions><item><type>loyalty</type><critical>n</critical>"
    "<params><item><name>k</name><value>v</value></item></params></item></extensions>";
// What an untouched transaction writes. Missing texts become nil elements, partnerId has no null
// state and reads 0, and the identifier choice and the extensions leave no trace.
const std::string kFreshTransaction =
    "<id xsi:nil=\"true\"/><terminal xsi:nil=\"true\"/><location xsi:nil=\"true\"/>"
    "<partnerId>0</partnerId><dateTime xsi:nil=\"true\"/>";
// Both items appear under the same <item> name in array order, cash before card, so exchanging
// them in payItems would break the comparison.
const std::string kPayment =
    "<payment><item><payMeans>cash</payMeans><amount>1000</amount></item>"
    "<item><payMeans>card</payMeans><amount>-250</amount></item></payment>";
const std::string kCheque =
    "<cheque><item><product>Молоко</product><quantity>1.5</quantity><amount>750</amount>"
    "<position>18446744073709551615</position>"
    "<attributes><item><name>colour</name><value>red</value></item></attributes></item></cheque>";

// Joined from the strings above when the program starts. Constants in one source file are
// initialised in the order they are defined, so this one must stay below kTransaction, kPayment
// and kCheque.
const std::string kFullAuth =
    "<request><transaction>" + kTransaction + "</transaction><amount>750</amount><currency>RUB</currency>" + kPayment +
    kCheque + "<authentication><purchaseId>P-9</purchaseId><token>tok</token></authentication></request>";
// The required transaction and currency are nil and amount is 0, while payment, cheque and
// authentication are optional and do not appear.
const std::string kFreshAuth =
    "<request><transaction xsi:nil=\"true\"/><amount>0</amount><currency xsi:nil=\"true\"/></request>";

// The operation element of `operation` around `content`.
std::string Wrapped(const std::string& operation, const std::string& content)
{
    // Wrapped("reverse", "X") gives <ns1:reverse>X</ns1:reverse>. The operation element alone
    // takes the prefix; the elements inside are expected without one.
    return "<ns1:" + operation + ">" + content + "</ns1:" + operation + ">";
}

// One case of the table: what to call and what must then have been sent. The rows hold no request
// data of their own; call gets the objects to use, and may change them, when the row runs.
struct GoldenRow
{
    // Shown by SCOPED_TRACE, so a failed comparison names its row.
    const char* name;
    // Also the end of the expected SOAPAction, so it must be the exact operation name: "refund" is
    // looked for as "urn:#refund".
    const char* operation;
    // Calls the operation on a proxy whose transport answers nothing.
    std::function<void(Proxy&, FullRequests&)> call;
    std::string body;  // the expected content of SOAP-ENV:Body
};

// Calls `operation` with the request that `request` names in the full requests.
template <class Request, class Answer>
std::function<void(Proxy&, FullRequests&)> Sending(int (Proxy::*operation)(Request*, Answer&),
                                                   Request FullRequests::*request)
{
    // The two member pointers are captured by value and applied when the row runs, so one row can
    // be built before any proxy or request exists.
    return [operation, request](Proxy& proxy, FullRequests& f) {
        // Needed to make the call and then dropped, as is the returned code: the rows judge what
        // was sent, not how the call ended.
        Answer answer;
        (proxy.*operation)(&(f.*request), answer);
    };
}

// The lambdas below alter the FullRequests they receive. That stays within a row because the test
// makes a new object for each, so the order of the rows does not matter.
std::vector<GoldenRow> GoldenRows()
{
    return {
        {"fresh authPoints", "authPoints", Sending(&Proxy::authPoints, &FullRequests::freshAuth),
         Wrapped("authPoints", kFreshAuth)},
        {"fresh activate", "activate", Sending(&Proxy::activate, &FullRequests::freshAuth),
         Wrapped("activate", kFreshAuth)},
        {"full authPoints", "authPoints", Sending(&Proxy::authPoints, &FullRequests::auth),
         Wrapped("authPoints", kFullAuth)},
        {"full authGift", "authGift", Sending(&Proxy::authGift, &FullRequests::auth), Wrapped("authGift", kFullAuth)},
        {"fresh refund", "refund", Sending(&Proxy::refund, &FullRequests::freshRefund),
         Wrapped("refund",
                 "<request><transaction xsi:nil=\"true\"/><amount>0</amount><currency xsi:nil=\"true\"/>"
                 "<origId xsi:nil=\"true\"/></request>")},
        {"full refund", "refund", Sending(&Proxy::refund, &FullRequests::refund),
         Wrapped("refund", "<request><transaction>" + kTransaction + "</transaction>" + kPayment +
                               "<amount>750</amount><currency>RUB</currency><origId>T-0</origId>"
                               "<origTerminal>t-0</origTerminal><origLocation>l-0</origLocation>"
                               "<origPartnerId>77</origPartnerId>" +
                               kCheque + "</request>")},
        {"fresh getInfo", "getInfo", Sending(&Proxy::getInfo, &FullRequests::freshTransaction),
         Wrapped("getInfo", "<transaction>" + kFreshTransaction + "</transaction>")},
        {"getInfoDeals sends its transaction as request", "getInfoDeals",
         Sending(&Proxy::getInfoDeals, &FullRequests::transaction),
         Wrapped("getInfoDeals", "<request>" + kTransaction + "</request>")},
        {"reverse", "reverse", Sending(&Proxy::reverse, &FullRequests::transaction),
         Wrapped("reverse", "<transaction>" + kTransaction + "</transaction>")},
        {"getInfo without a request", "getInfo",
         [](Proxy& p, FullRequests&) {
             // With a null request the operation element is still written but stays empty: there
             // is no nil <transaction> inside, unlike a null member of a request.
             ns1__getInfoResponse answer;
             p.getInfo(nullptr, answer);
         },
         "<ns1:getInfo></ns1:getInfo>"},
        {"no client identifier outside 1 to 9; null array slots skipped", "authPoints",
         [](Proxy& p, FullRequests& f) {
             // The union still points at pan, but 10 selects none of its members, so the expected
             // XML goes from partnerId straight to dateTime.
             f.transaction.__union_TransactionData = 10;
             f.transaction.extensions = nullptr;
             // The count stays 2, so the writer meets a null slot. It is expected to pass over it
             // without a nil <item>, leaving the card payment alone.
             f.payItems[0] = nullptr;
             // A request of its own, with amount left at its default. The golden text therefore
             // has <amount>0</amount> and no cheque or authentication.
             ns1__AuthRequestData request;
             request.transaction = &f.transaction;
             request.currency = const_cast<char*>("RUB");
             request.payment = &f.payment;
             ns1__authPointsResponse answer;
             p.authPoints(&request, answer);
         },
         "<ns1:authPoints><request><transaction><id>T-1</id><terminal>term-7</terminal><location>shop-3</location>"
         "<partnerId>42</partnerId><dateTime>20261212140000</dateTime></transaction><amount>0</amount>"
         "<currency>RUB</currency><payment><item><payMeans>card</payMeans><amount>-250</amount></item></payment>"
         "</request></ns1:authPoints>"},
        {"linkCard with wyrdata", "linkCard", Sending(&Proxy::linkCard, &FullRequests::link),
         Wrapped("linkCard",
                 "<request><transaction>" + kTransaction + "</transaction><wyrdata>abc</wyrdata></request>")},
        {"replaceCard: 8 is no link identifier", "replaceCard",
         [](Proxy& p, FullRequests& f) {
             // The wyrdata pointer set by the constructor stays in place, which shows that the
             // selector and not the pointer decides whether an identifier is written.
             f.link.__union_LinkRequestData = 8;
             // Builds the usual call and runs it at once, after the change above, so the altered
             // link is what goes out.
             Sending(&Proxy::replaceCard, &FullRequests::link)(p, f);
         },
         Wrapped("replaceCard", "<request><transaction>" + kTransaction + "</transaction></request>")},
        {"getAuthToken with a purchase and no token", "getAuthToken",
         [](Proxy& p, FullRequests& f) {
             // An authentication without a token keeps its purchaseId and leaves the token out,
             // where a required text would have been nil.
             f.authentication.token = nullptr;
             f.auth.payment = nullptr;
             f.auth.cheque = nullptr;
             Sending(&Proxy::getAuthToken, &FullRequests::auth)(p, f);
         },
         Wrapped("getAuthToken",
                 "<request><transaction>" + kTransaction +
                     "</transaction><amount>750</amount>"
                     "<currency>RUB</currency><authentication><purchaseId>P-9</purchaseId></authentication>"
                     "</request>")},
        {"setCardholder with form options", "setCardholder",
         [](Proxy& p, FullRequests& f) {
             // The value is left unset on purpose: it is required, so the golden text has <value
             // xsi:nil="true"/> beside the name.
             ns1__FormOptionsItem option;
             option.name = const_cast<char*>("sms");
             // These records live on the stack of the lambda. That suffices because the request is
             // written during the call below, before they go out of scope.
             ns1__FormOptionsItem* options[] = {&option};
             ns1__FormOptionsSeq seq;
             seq.__sizeitem = 1;
             seq.item = options;
             ns1__CardholderRequestData request;
             request.transaction = &f.transaction;
             request.__union_CardholderRequestData = SOAP_UNION__ns1__union_CardholderRequestData_formOptions;
             request.union_CardholderRequestData.formOptions = &seq;
             request.getCardholder = &f.t.zero;
             request.getAccStatement = &f.t.zero;
             ns1__setCardholderResponse answer;
             p.setCardholder(&request, answer);
         },
         "<ns1:setCardholder><request><transaction>" + kTransaction +
             "</transaction>"
             "<formOptions><item><name>sms</name><value xsi:nil=\"true\"/></item></formOptions>"
             "<getCardholder>0</getCardholder><getAccStatement>0</getAccStatement></request></ns1:setCardholder>"},
        {"getInfo2 asking for the statement", "getInfo2",
         [](Proxy& p, FullRequests& f) {
             // One limit is set, and the expected <accStatementParams> holds countLimit alone, so
             // the unset parameters are left out and not written as nil.
             ns1__AccStatementParams params;
             params.countLimit = &f.t.ten;
             ns1__InfoRequestData request;
             request.transaction = &f.transaction;
             request.cheque = &f.cheque;
             request.getAccStatement = &f.t.one;
             request.accStatementParams = &params;
             request.currency = &f.t.rub;
             ns1__getInfo2Response answer;
             p.getInfo2(&request, answer);
         },
         "<ns1:getInfo2><request><transaction>" + kTransaction + "</transaction>" + kCheque +
             "<getAccStatement>1</getAccStatement><accStatementParams><countLimit>10</countLimit>"
             "</accStatementParams><currency>RUB</currency></request></ns1:getInfo2>"},
        {"directPoints with promotion 0", "directPoints",
         [](Proxy& p, FullRequests& f) {
             ns1__DirectRequestData request;
             request.transaction = &f.transaction;
             request.amount = -1;
             // Points at 0, so promoId is present. A null pointer would drop the element, which
             // makes this the case that tells "promotion 0" from "no promotion".
             request.promoId = &f.t.zeroLong;
             ns1__directPointsResponse answer;
             p.directPoints(&request, answer);
         },
         "<ns1:directPoints><request><transaction>" + kTransaction +
             "</transaction><amount>-1</amount>"
             "<promoId>0</promoId></request></ns1:directPoints>"},
        {"batchLoad with all three kinds of item", "batchLoad",
         [](Proxy& p, FullRequests& f) {
             // Left as constructed, so the third item shows an empty record inside a choice: its
             // required transaction is nil and nothing else is written.
             ns1__CardholderRequestData cardholder;
             ns1__BatchRequestItem items[3];
             // Each item carries one kind of record, and its selector must match the union member
             // set on the next line. The kind shows as an element inside <item>: authData,
             // refundData or setCardHolder.
             items[0].__union_BatchRequestItem = SOAP_UNION__ns1__union_BatchRequestItem_authData;
             items[0].union_BatchRequestItem.authData = &f.auth;
             items[1].__union_BatchRequestItem = SOAP_UNION__ns1__union_BatchRequestItem_refundData;
             items[1].union_BatchRequestItem.refundData = &f.refund;
             items[2].__union_BatchRequestItem = SOAP_UNION__ns1__union_BatchRequestItem_setCardHolder;
             items[2].union_BatchRequestItem.setCardHolder = &cardholder;
             // The pointer order is the order in the batch, and the sequence's count of 3 has to
             // match this array.
             ns1__BatchRequestItem* pointers[] = {&items[0], &items[1], &items[2]};
             ns1__BatchRequestSequence sequence;
             sequence.__sizeitem = 3;
             sequence.item = pointers;
             ns1__BatchRequestData request;
             request.sequence = &sequence;
             ns1__batchLoadResponse answer;
             p.batchLoad(&request, answer);
         },
         "<ns1:batchLoad><request><sequence>"
         "<item><authData><transaction>" +
             kTransaction +
             "</transaction><amount>750</amount>"
             "<currency>RUB</currency>" +
             kPayment + kCheque +
             "<authentication><purchaseId>P-9</purchaseId><token>tok</token></authentication></authData></item>"
             "<item><refundData><transaction>" +
             kTransaction + "</transaction>" + kPayment +
             "<amount>750</amount><currency>RUB</currency><origId>T-0</origId>"
             "<origTerminal>t-0</origTerminal><origLocation>l-0</origLocation>"
             "<origPartnerId>77</origPartnerId>" +
             kCheque +
             "</refundData></item>"
             "<item><setCardHolder><transaction xsi:nil=\"true\"/></setCardHolder></item>"
             "</sequence></request></ns1:batchLoad>"},
        {"issueDeal", "issueDeal", Sending(&Proxy::issueDeal, &FullRequests::issueDeal),
         Wrapped("issueDeal", "<request><transaction>" + kTransaction +
                                  "</transaction><deal><typeId>5000000000</typeId>"
                                  "<startDate>20260101000000</startDate></deal></request>")},
        {"authDeals with two coupons", "authDeals", Sending(&Proxy::authDeals, &FullRequests::authDeals),
         Wrapped("authDeals", "<request><transaction>" + kTransaction +
                                  "</transaction><deals>"
                                  "<item><id>5000000001</id></item><item><id>2</id></item></deals></request>")},
        {"fresh authDeals", "authDeals", Sending(&Proxy::authDeals, &FullRequests::freshAuthDeals),
         Wrapped("authDeals", "<request><transaction xsi:nil=\"true\"/><deals xsi:nil=\"true\"/></request>")},
        {"echo in UTF-8", "echo",
         [](Proxy& p, FullRequests&) {
             ns1__echoResponse answer;
             // echo takes a bare text, not a record, and it arrives as <request>. The ampersand
             // and angle brackets must be escaped, while the Cyrillic letters go out as they are.
             p.echo(const_cast<char*>("привет & <мир>"), answer);
         },
         "<ns1:echo><request>привет &amp; &lt;мир&gt;</request></ns1:echo>"},
    };
}

// The content of the last request's SOAP-ENV:Body.
std::string BodyOf(const std::string& envelope)
{
    // With the 15-character opening tag at 100 and the closing tag at 140, the result is the 25
    // characters from 115 on.
    const std::string open = "<SOAP-ENV:Body>";
    const size_t begin = envelope.find(open);
    const size_t end = envelope.rfind("</SOAP-ENV:Body>");
    // Without both tags the whole envelope is returned, so the failed comparison prints what was
    // really sent.
    if (begin == std::string::npos || end == std::string::npos) return envelope;
    return envelope.substr(begin + open.size(), end - begin - open.size());
}

// Runs each row on its own proxy, transport and requests, then checks the body, the HTTP headers
// and the envelope's namespaces. The checks are EXPECT, so one wrong row does not stop the rest.
TEST(RequestXmlTest, RequestsMatchTheirGoldenXml)
{
    for (const GoldenRow& row : GoldenRows()) {
        SCOPED_TRACE(row.name);
        Proxy proxy;
        // Tells gSOAP that char* texts hold UTF-8. Without it their bytes would be taken for
        // single characters, and the Cyrillic rows would not match. It has to be set before the
        // call writes anything.
        soap_set_omode(&proxy, SOAP_C_UTFSTRING);
        // Attached before the call so that nothing goes to a real network, and declared after the
        // proxy so that it is destroyed first.
        FakeTransport transport(proxy);
        FullRequests requests;
        row.call(proxy, requests);
        // The HTTP request with its headers, where SOAPAction and Content-Type are looked for;
        // LastEnvelope supplies the XML.
        const std::string sent = transport.Sent();
        EXPECT_EQ(BodyOf(transport.LastEnvelope()), row.body);
        EXPECT_NE(sent.find(std::string("SOAPAction: \"urn:#") + row.operation + "\""), std::string::npos) << sent;
        EXPECT_EQ(sent.find("encodingStyle"), std::string::npos);  // literal, not encoded
        // A SOAP 1.1 envelope that binds the service's prefix.
        const std::string envelope = transport.LastEnvelope();
        // The closing bracket is left out of the search because further namespace declarations may
        // follow in the same tag.
        EXPECT_NE(envelope.find("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""),
                  std::string::npos)
            << envelope;
        EXPECT_NE(envelope.find(" xmlns:ns1=\"urn:riridovo_points\""), std::string::npos) << envelope;
        // The line end belongs to the search, so anything added after the charset would fail it.
        EXPECT_NE(sent.find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << sent;
    }
}

// Three calls on one proxy, whose order matters: the first fills in the default endpoint, the
// second replaces it, and the third names none and relies on what the proxy has kept.
TEST(RequestXmlTest, TheDefaultEndpointIsTakenOnceAndAGivenOneReplacesIt)
{
    Proxy proxy;
    FakeTransport transport(proxy);
    ns1__echoResponse answer;
    proxy.echo(const_cast<char*>("x"), answer);
    // A fatal check, because the comparison after it expects a text to be there.
    ASSERT_NE(proxy.soap_endpoint, nullptr);
    EXPECT_STREQ(proxy.soap_endpoint, "http://localhost:4101/axis/services/DORVOLoyaltyPCPoints_SoapPort");
    // Searching backwards from position 0 can match at the very start alone, so this means "begins
    // with": the path goes into the request line, the host and port into Host.
    EXPECT_EQ(transport.Sent().rfind(
                  "POST /axis/services/DORVOLoyaltyPCPoints_SoapPort HTTP/1.1\r\nHost: localhost:4101\r\n", 0),
              0u);

    // The longer overload takes an endpoint and an action. The endpoint is stored in the proxy,
    // and the given action is sent in place of the usual "urn:#echo".
    proxy.echo("http://centre.test:8080/other", "urn:custom", const_cast<char*>("x"), answer);
    EXPECT_STREQ(proxy.soap_endpoint, "http://centre.test:8080/other");
    EXPECT_NE(transport.Sent().find("SOAPAction: \"urn:custom\""), std::string::npos);
    // No endpoint is named here, so the stored one should serve: /other on centre.test, not the
    // default path.
    proxy.echo(const_cast<char*>("x"), answer);
    EXPECT_NE(transport.Sent().rfind("POST /other HTTP/1.1\r\nHost: centre.test:8080\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qor_test
