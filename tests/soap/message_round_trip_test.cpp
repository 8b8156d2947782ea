// Every message type through its serializer: read from XML and written back
// unchanged (one row per type, each with every member filled, or nil where a
// required member may be nil); written fresh from its default constructor
// (required members nil or 0, optional ones left out); the choices'
// discriminators in schema order; and the occurrence rules of strict mode.

#include "SoapTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qor_test {
namespace {

// A context of its own for each message read or written outside any call.
class Context
{
public:
    // With the UTF-8 string mode, char* members hold UTF-8 bytes. The rows with Cyrillic text
    // depend on it, so a caller that passes its own mode has to include this flag, as the strict
    // reader further down does.
    explicit Context(soap_mode mode = SOAP_C_UTFSTRING) : soap_(soap_new1(mode)) {}
    ~Context()
    {
        // The order is gSOAP's: first the class instances the context allocated, then its other
        // temporary data, then the context itself. Whatever Read filled in points into this
        // memory, so a value must not be used after its Context is gone.
        soap_destroy(soap_);
        soap_end(soap_);
        soap_free(soap_);
    }
    // A copy would hold the same raw pointer, and the two destructors would free it twice.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Reads `content` as the children of an element into `value`; the
    // runtime's error code (0 on success).
    template <class T>
    int Read(const std::string& content, T& value)
    {
        // The wrapper declares the xsi prefix so that nil attributes inside the content resolve;
        // the rows can then leave the declaration out.
        std::istringstream in("<x xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + content + "</x>");
        soap_->is = &in;
        // The three steps run only while the one before succeeded. The first and last return 0 on
        // success, while soap_in returns a null pointer on failure, hence the differing tests. The
        // null tag leaves the wrapper's name unchecked.
        if (!soap_begin_recv(soap_) && value.soap_in(soap_, nullptr, nullptr)) soap_end_recv(soap_);
        // The stream is a local, so the context must let go of it before this function returns.
        soap_->is = nullptr;
        // Each step leaves its failure in the context, so one value covers them all.
        return soap_->error;
    }

    // Writes `value` as the element "x"; its children, or the runtime's
    // error text.
    template <class T>
    std::string Write(const T& value)
    {
        // The same pattern as Read, turned round: a local stream is lent to the context for one
        // message and taken back before returning.
        std::ostringstream out;
        soap_->os = &out;
        // soap_serialize returns nothing, so the comma expression turns it into true to keep it in
        // the chain. It has to come before soap_put, since it looks through the value's pointers
        // and prepares the context for writing them.
        const bool written = !soap_begin_send(soap_) && (value.soap_serialize(soap_), true) &&
                             !value.soap_put(soap_, "x", nullptr) && !soap_end_send(soap_);
        soap_->os = nullptr;
        if (!written) return ErrorText();
        const std::string xml = out.str();
        // Finds the start of element x, then the end of its opening tag, which skips both the XML
        // declaration and the namespace attributes written on the root. The search from the back
        // then finds the closing tag of the wrapper, so an element without children gives an empty
        // string.
        const size_t begin = xml.find('>', xml.find("<x")) + 1;
        return xml.substr(begin, xml.rfind("</x>") - begin);
    }

    // The prefix makes an error visible in a comparison: a row expecting XML, or nothing, cannot
    // match a text that begins with "error: ".
    std::string ErrorText()
    {
        // soap_sprint_fault cuts its text to the buffer's size and returns the buffer, which is
        // copied into the string before this function ends.
        char text[512];
        return std::string("error: ") + soap_sprint_fault(soap_, text, sizeof text);
    }

private:
    // Owned: made in the constructor and freed in the destructor.
    struct soap* soap_;
};

// Reads `content` into a T and writes the T back.
template <class T>
std::string RoundTrip(const std::string& content)
{
    // One context does both halves, because the value read points into its memory and is still
    // needed while writing. It is declared before the value and so outlives it.
    Context context;
    T value;
    // A non-zero result from Read picks the error text, so a row that cannot be read fails with
    // the runtime's reason and not with a bare mismatch.
    return context.Read(content, value) ? context.ErrorText() : context.Write(value);
}

// Hides the message type behind a plain function pointer, so types with no common use here can
// share one table and one parameterised test.
struct RoundTripRow
{
    const char* type;
    std::string (*roundTrip)(const std::string&);
    // Serves as input and as expected output, so it must be spelt just as the serializer writes:
    // same member order, no extra blanks, empty text as a self-closed element.
    std::string content;
};

// GoogleTest finds this by argument type and shows the type's name in its reports, where it would
// otherwise print the row's bytes.
void PrintTo(const RoundTripRow& row, std::ostream* os)
{
    *os << row.type;
}

// The type is named once and used twice, as text for the label and as the template argument, so
// the two cannot drift apart.
#define ROW(T, CONTENT)              \
    RoundTripRow                     \
    {                                \
#T, &RoundTrip < T>, CONTENT \
    }

// The fragments from here on are built out of each other. Objects in one source file are
// initialised in order of definition, so a fragment has to stand below those it uses, and the
// tables below them all.
const std::string kParams = "<params><item><name>k</name><value>v</value></item></params>";
const std::string kExtension = "<type>loyalty</type><critical>y</critical>" + kParams;
// The partnerId is the largest signed 64-bit number, so a narrower type or a detour through a
// floating type would change it. The phone is the transaction's chosen client identifier, which is
// why it sits between partnerId and dateTime.
const std::string kRoundTripTransaction =
    "<id>T-1</id><terminal>term-7</terminal><location>shop-3</location><partnerId>9223372036854775807</partnerId>"
    "<phone>+70000000000</phone><dateTime>20261212140000</dateTime>"
    "<extensions><item>" +
    kExtension + "</item></extensions>";
// The negative amount shows that the sign survives the trip.
const std::string kRoundTripPayment = "<item><payMeans>cash</payMeans><amount>-250</amount></item>";
// The quantity 0.100000001 is what a 32-bit float nearest to 0.1 gives with nine significant
// digits; a plain 0.1 would come back in this longer form and fail the comparison. The amount is
// the smallest signed 64-bit number and the position the largest unsigned one. The attribute's
// empty value checks that empty text is kept apart from nil and from a missing element.
const std::string kChequeItem =
    "<product>Хлеб</product><quantity>0.100000001</quantity><amount>-9223372036854775808</amount>"
    "<position>18446744073709551615</position>"
    "<attributes><item><name>colour</name><value/></item></attributes>";
const std::string kAuthRequest = "<transaction>" + kRoundTripTransaction +
                                 "</transaction><amount>100</amount><currency>RUB</currency>"
                                 "<payment>" +
                                 kRoundTripPayment + "</payment><cheque><item>" + kChequeItem +
                                 "</item></cheque>"
                                 "<authentication><purchaseId>P</purchaseId><token>t</token></authentication>";
// Here the payment comes before the amount, the other way round from the authorisation request
// above. The order counts, as the texts are compared character by character.
const std::string kRefundRequest =
    "<transaction>" + kRoundTripTransaction + "</transaction><payment>" + kRoundTripPayment +
    "</payment>"
    "<amount>100</amount><currency>RUB</currency><origId>T-0</origId><origTerminal>t</origTerminal>"
    "<origLocation>l</origLocation><origPartnerId>5</origPartnerId><cheque><item>" +
    kChequeItem + "</item></cheque>";
// The two flags hold different values, 1 and 0, so both forms are read and written. The
// cardholderInfo is one side of this type's choice; formOptions is the other.
const std::string kCardholderRequest =
    "<transaction>" + kRoundTripTransaction +
    "</transaction>"
    "<cardholderInfo><item><name>fio</name><value>Иванов</value></item></cardholderInfo>"
    "<getCardholder>1</getCardholder><getAccStatement>0</getAccStatement>"
    "<accStatementParams><countLimit>10</countLimit></accStatementParams>";
// The five sums run from 1 to 5, so a reader and a writer that disagree on which member is which
// would change the text.
const std::string kSummaryItem =
    "<name>bonus</name><relation>own</relation><before>1</before><amount>2</amount>"
    "<amountInc>3</amountInc><amountDec>4</amountDec><after>5</after>";
// The pcId 6000000000 does not fit into 32 bits, where at most 4294967295 does.
const std::string kStatementItem =
    "<pcId>6000000000</pcId><operKind>accrual</operKind><operDesc>Начисление</operDesc>"
    "<pcDateTime>20261212</pcDateTime><dateTime>20261211</dateTime><partnerName>Shop</partnerName>"
    "<summary><item>" +
    kSummaryItem + "</item></summary>";
// Fills the answer's optional parts together, including lists nested in lists, since many rows
// below embed this text and so reach those parts through several parents.
const std::string kAuthResponse =
    "<status><code>0</code><description>OK</description></status><pcId>123</pcId>"
    "<cardInfo><item><name>n</name><value>v</value><type>t</type><relation>r</relation></item></cardInfo>"
    "<fmtCardInfo><item><name>n</name><value>v</value></item></fmtCardInfo>"
    "<chequeMessage>c</chequeMessage><operatorMessage>o</operatorMessage>"
    "<pointsAllocation><minChequePoints>1</minChequePoints><maxChequePoints>2</maxChequePoints>"
    "<allocCheque><item><product>p</product><quantity>2</quantity><pointsAmount>3</pointsAmount></item></allocCheque>"
    "</pointsAllocation>"
    "<cardholderInfo><item><name>fio</name><value>x</value></item></cardholderInfo>"
    "<accStatementInfo><item>" +
    kStatementItem +
    "</item></accStatementInfo>"
    "<eventInfo><item><code>E1</code><message>m</message></item></eventInfo>"
    "<preCalculatedBns><Active>7</Active><Inactive>8</Inactive></preCalculatedBns>";
// The second product is an empty item, which has to stay in the list as an entry of its own.
const std::string kProductGroup =
    "<products><item>A1</item><item/></products><templates><item>A*</item></templates>"
    "<classifiers><item><name>brand</name><value>X</value></item></classifiers>";
const std::string kCalculation = "<fix>10</fix><percent>15</percent><minResult>1</minResult><maxResult>100</maxResult>";
// The condition rule uses the prodGrp alternative and the discount rule prodGrpUse, so one text
// covers both sides of that choice. The bounds 1.5 and 2.5 are exact in binary and keep their
// short form, unlike the cheque item's quantity.
const std::string kDealType =
    "<id>3</id><name>Купон</name><desc>d</desc><exclusive>y</exclusive>"
    "<condRules><item><minQnt>1</minQnt><prodGrp>" +
    kProductGroup +
    "</prodGrp></item></condRules>"
    "<dscRules><item><calcParams>" +
    kCalculation +
    "</calcParams><lowBoundQnt>1.5</lowBoundQnt>"
    "<highBoundQnt>2.5</highBoundQnt><prodGrpUse>A1</prodGrpUse></item></dscRules>";
const std::string kDeal = "<id>5000000000</id><typeId>4</typeId>";

// A row's type may appear once only, since it also names the test. Some rows carry limits of their
// own: a code of -2147483648 is the smallest 32-bit integer, and the text of 200 letters is
// accepted although this reading mode enforces no restriction on it. The rows for whole operations
// use nil for parts already covered in full by other rows. A new message type needs a row here and
// another in the table of fresh messages.
const RoundTripRow kRows[] = {
    ROW(ns1__ResponseStatus, "<code>-2147483648</code><description>Нет</description>"),
    ROW(ns1__CardInfoItem, "<name>n</name><value>v</value><type>t</type><relation xsi:nil=\"true\"/>"),
    ROW(ns1__CardInfo,
        "<item><name>n</name><value>v</value><type>t</type><relation>r</relation></item>"
        "<item><name>m</name><value>w</value><type>t</type><relation>r</relation></item>"),
    ROW(ns1__FmtCardInfoItem, "<name>n</name><value>v</value>"),
    ROW(ns1__FmtCardInfo, "<item><name>n</name><value>v</value></item>"),
    ROW(ns1__CardholderInfoItem, "<name>n</name><value xsi:nil=\"true\"/>"),
    ROW(ns1__CardholderInfoSeq, "<item><name>n</name><value>v</value></item>"),
    ROW(ns1__FormOptionsItem, "<name>n</name><value>v</value>"),
    ROW(ns1__FormOptionsSeq, "<item><name>n</name><value>v</value></item>"),
    ROW(ns1__OperSummaryItem, kSummaryItem),
    ROW(ns1__OperSummarySeq, "<item>" + kSummaryItem + "</item>"),
    ROW(ns1__AccStatementItem, kStatementItem),
    ROW(ns1__AccStatementSeq, "<item>" + kStatementItem + "</item>"),
    ROW(ns1__EventItem, "<code>E1</code><message>Сообщение</message>"),
    ROW(ns1__EventSeq, "<item><code>E1</code></item><item><code>E2</code><message>m</message></item>"),
    ROW(ns1__AccStatementParams, "<countLimit>10</countLimit>"),
    ROW(ns1__ExtParam, "<name>k</name><value>v</value>"),
    ROW(ns1__ExtParamSeq, "<item><name>k</name><value>v</value></item>"),
    ROW(ns1__Extension, kExtension),
    ROW(ns1__ExtensionSeq, "<item>" + kExtension + "</item>"),
    ROW(ns1__Authentication, "<purchaseId>P</purchaseId><token>t</token>"),
    ROW(ns1__TransactionData, kRoundTripTransaction),
    ROW(ns1__LinkRequestData,
        "<transaction>" + kRoundTripTransaction + "</transaction><barCode>2000000000008</barCode>"),
    ROW(ns1__PaymentItem, "<payMeans>card</payMeans><amount>1</amount>"),
    ROW(ns1__Payment, kRoundTripPayment + kRoundTripPayment),
    ROW(ns1__ChequeItemAttr, "<name>colour</name><value>red</value>"),
    ROW(ns1__ChequeItemAttrSeq, "<item><name>colour</name><value>red</value></item>"),
    ROW(ns1__ChequeItem, kChequeItem),
    ROW(ns1__Cheque, "<item>" + kChequeItem + "</item>"),
    ROW(ns1__AllocChequeItem, "<product>p</product><quantity>1.5</quantity><pointsAmount>3</pointsAmount>"),
    ROW(ns1__AllocCheque, "<item><product>p</product><quantity>1.5</quantity><pointsAmount>3</pointsAmount></item>"),
    ROW(ns1__PointsAllocation,
        "<minChequePoints>1</minChequePoints><maxChequePoints>2</maxChequePoints>"
        "<allocCheque><item><product>p</product><quantity>1</quantity>"
        "<pointsAmount>3</pointsAmount></item></allocCheque>"),
    ROW(ns1__AuthRequestData, kAuthRequest),
    ROW(ns1__DirectRequestData,
        "<transaction>" + kRoundTripTransaction + "</transaction><amount>5</amount><promoId>6</promoId>"),
    ROW(ns1__InfoRequestData, "<transaction>" + kRoundTripTransaction + "</transaction><cheque><item>" + kChequeItem +
                                  "</item></cheque><getCardholder>1</getCardholder><getAccStatement>1</getAccStatement>"
                                  "<accStatementParams><countLimit>3</countLimit></accStatementParams>"
                                  "<getPreCalcBns>1</getPreCalcBns><currency>RUB</currency>"),
    ROW(ns1__CardholderRequestData, kCardholderRequest),
    ROW(ns1__AuthResponseData, kAuthResponse),
    ROW(ns1__BatchRequestItem, "<refundData>" + kRefundRequest + "</refundData>"),
    ROW(ns1__BatchRequestSequence, "<item><authData>" + kAuthRequest +
                                       "</authData></item>"
                                       "<item><setCardHolder>" +
                                       kCardholderRequest + "</setCardHolder></item>"),
    ROW(ns1__BatchRequestData, "<sequence><item><refundData>" + kRefundRequest + "</refundData></item></sequence>"),
    ROW(ns1__RefundRequestData, kRefundRequest),
    ROW(ns1__RefundResponseData,
        "<authRes>" + kAuthResponse + "</authRes><payment>" + kRoundTripPayment + "</payment>"),
    ROW(ns1__TokenResponseData, "<status><code>0</code></status><validThrough>2026-12-31</validThrough>"),
    ROW(ns1__InfoDealsResponseData, "<authRes>" + kAuthResponse + "</authRes><deals><item>" + kDeal +
                                        "</item></deals><dealTypes><item>" + kDealType + "</item></dealTypes>"),
    ROW(ns1__Deal, kDeal),
    ROW(ns1__IssuedDeal, "<typeId>4</typeId><startDate>20260101000000</startDate><endDate>20261231235959</endDate>"),
    ROW(ns1__DealSeq, "<item>" + kDeal + "</item><item><id>1</id></item>"),
    ROW(ns1__DealType, kDealType),
    ROW(ns1__DealTypeSeq, "<item>" + kDealType + "</item>"),
    ROW(ns1__ConditionRule, "<minQnt>2</minQnt><prodGrpUse>B2</prodGrpUse>"),
    ROW(ns1__ConditionRuleSeq, "<item><minQnt>2</minQnt><prodGrp>" + kProductGroup + "</prodGrp></item>"),
    ROW(ns1__DiscountRule, "<calcParams>" + kCalculation +
                               "</calcParams><lowBoundQnt>1</lowBoundQnt>"
                               "<highBoundQnt>2</highBoundQnt><prodGrp>" +
                               kProductGroup + "</prodGrp>"),
    ROW(ns1__DiscountRuleSeq, "<item><calcParams xsi:nil=\"true\"/></item>"),
    ROW(ns1__CalculationParams, kCalculation),
    ROW(ns1__ProductGroup, kProductGroup),
    ROW(ns1__String50Seq, "<item>" + std::string(200, 'z') + "</item><item/>"),
    ROW(ns1__ProductClassifier, "<name>brand</name><value>X</value>"),
    ROW(ns1__ProductClassifierSeq, "<item><name>brand</name><value>X</value></item>"),
    ROW(ns1__AuthDealsRequestData,
        "<transaction>" + kRoundTripTransaction + "</transaction><deals><item>" + kDeal + "</item></deals>"),
    ROW(ns1__IssueDealRequestData,
        "<transaction>" + kRoundTripTransaction + "</transaction><deal><typeId>4</typeId></deal>"),
    ROW(ns1__IssueDealResponseData, "<authRes>" + kAuthResponse + "</authRes><deal>" + kDeal + "</deal>"),
    ROW(ns1__PreCalculatedBns, "<Active>-1</Active><Inactive>9000000000</Inactive>"),
    ROW(ns1__OrderRequestData,
        "<orderId>O-1</orderId><partnerId>1</partnerId><amount>2</amount><currency>RUB</currency>"
        "<dateTime>20261212</dateTime><returnUrl>https://shop/</returnUrl>"
        "<paymentLang><lang code=\"ru\">Русский</lang></paymentLang>"
        "<extensions><item>" +
            kExtension + "</item></extensions>"),
    ROW(ns1__OrderResponseData,
        "<status><code>0</code></status><paymentUrl>https://pay/</paymentUrl><orderState>2</orderState>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints, "<refund><request>" + kRefundRequest + "</request><response><authRes>" +
                                               kAuthResponse + "</authRes></response></refund>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_activate,
        "<request>" + kAuthRequest + "</request><response>" + kAuthResponse + "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_linkCard,
        "<request><transaction xsi:nil=\"true\"/><track2>;123=45?</track2></request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_replaceCard,
        "<request><transaction xsi:nil=\"true\"/><hash>ab12</hash></request><response>" + kAuthResponse +
            "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfo,
        "<transaction>" + kRoundTripTransaction + "</transaction><response>" + kAuthResponse + "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfoDeals,
        "<transaction>" + kRoundTripTransaction + "</transaction><response><authRes xsi:nil=\"true\"/><deals><item>" +
            kDeal + "</item></deals></response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfo2,
        "<request><transaction xsi:nil=\"true\"/><getPreCalcBns>1</getPreCalcBns></request><response "
        "xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_setCardholder,
        "<request>" + kCardholderRequest + "</request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getAuthToken,
        "<request>" + kAuthRequest +
            "</request><response><status><code>0</code></status><validThrough>x</validThrough></response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_directPoints,
        "<request><transaction xsi:nil=\"true\"/><amount>1</amount></request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_authPoints,
        "<request>" + kAuthRequest + "</request><response>" + kAuthResponse + "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_authGift,
        "<request>" + kAuthRequest + "</request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_authDeals, "<request><transaction xsi:nil=\"true\"/><deals><item>" + kDeal +
                                                         "</item></deals></request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_issueDeal,
        "<request><transaction xsi:nil=\"true\"/><deal><typeId>1</typeId></deal></request><response><authRes "
        "xsi:nil=\"true\"/><deal><id>1</id></deal></response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_reverse,
        "<transaction>" + kRoundTripTransaction + "</transaction><status><code>3</code></status>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_batchLoad,
        "<request><sequence xsi:nil=\"true\"/></request><status><code>0</code></status>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_refund,
        "<request>" + kRefundRequest + "</request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_echo, "<request>эхо</request><response>эхо</response>"),
};
#undef ROW

// Empty on purpose: TEST_P and the instantiation need a class that carries the row's type as
// parameter.
class MessageRoundTripTest : public ::testing::TestWithParam<RoundTripRow>
{};

TEST_P(MessageRoundTripTest, ReadAndWrittenBackUnchanged)
{
    const RoundTripRow& row = GetParam();
    // One comparison covers both directions, because a failure to read or to write also comes back
    // as text.
    EXPECT_EQ(row.roundTrip(row.content), row.content);
}

INSTANTIATE_TEST_SUITE_P(EveryType, MessageRoundTripTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RoundTripRow>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and requires them to be unique; a class name meets the first
                             // rule, and one row for each type the second.
                             return std::string(info.param.type);
                         });

// ---------------------------------------------------------------------------
// Fresh from the default constructor: every required text or object is a nil
// element, every required number 0, every optional member and every list
// entry left out.

template <class T>
std::string WrittenFresh()
{
    // T() runs the default constructor on a temporary that lasts until Write has returned its
    // string, so nothing of the value has to be kept.
    Context context;
    return context.Write(T());
}

// Has no input text, in contrast to RoundTripRow: the function makes its own value, and only the
// result is compared.
struct FreshRow
{
    const char* type;
    std::string (*written)();
    std::string expected;
};

// Prints the type's name in failure reports, as for the round-trip rows.
void PrintTo(const FreshRow& row, std::ostream* os)
{
    *os << row.type;
}

// Works like ROW above, with WrittenFresh as the function; the type's own name again becomes the
// test's name.
#define FRESH(T, EXPECTED)               \
    FreshRow                             \
    {                                    \
#T, &WrittenFresh < T>, EXPECTED \
    }
// Expands to adjacent string literals, so several of these can be written side by side and the
// compiler joins them into one. That works only with a literal as argument, not with a variable.
#define NIL(NAME) "<" NAME " xsi:nil=\"true\"/>"
// For required numbers, which have no null state and are written as 0 where a pointer member would
// be written as nil.
#define ZERO(NAME) "<" NAME ">0</" NAME ">"

// Each entry lists the required members in schema order. For ns1__TransactionData these are id,
// terminal, location, partnerId as 0, and dateTime; the client identifier between the last two is
// missing because a new object has no alternative chosen. An empty expectation marks a type with
// nothing required, or a list without entries. Making a member required or optional in the schema
// changes its entry here.
const FreshRow kFreshRows[] = {
    FRESH(ns1__ResponseStatus, ZERO("code")),
    FRESH(ns1__CardInfoItem, NIL("name") NIL("value") NIL("type") NIL("relation")),
    FRESH(ns1__CardInfo, ""),
    FRESH(ns1__FmtCardInfoItem, NIL("name") NIL("value")),
    FRESH(ns1__FmtCardInfo, ""),
    FRESH(ns1__CardholderInfoItem, NIL("name") NIL("value")),
    FRESH(ns1__CardholderInfoSeq, ""),
    FRESH(ns1__FormOptionsItem, NIL("name") NIL("value")),
    FRESH(ns1__FormOptionsSeq, ""),
    FRESH(ns1__OperSummaryItem,
          NIL("name") NIL("relation") ZERO("before") ZERO("amount") ZERO("amountInc") ZERO("amountDec") ZERO("after")),
    FRESH(ns1__OperSummarySeq, ""),
    FRESH(ns1__AccStatementItem, ZERO("pcId") NIL("operKind") NIL("operDesc") NIL("pcDateTime") NIL("dateTime")
                                     NIL("partnerName") NIL("summary")),
    FRESH(ns1__AccStatementSeq, ""),
    FRESH(ns1__EventItem, NIL("code")),
    FRESH(ns1__EventSeq, ""),
    FRESH(ns1__AccStatementParams, ""),
    FRESH(ns1__ExtParam, NIL("name") NIL("value")),
    FRESH(ns1__ExtParamSeq, ""),
    FRESH(ns1__Extension, NIL("type") NIL("critical")),
    FRESH(ns1__ExtensionSeq, ""),
    FRESH(ns1__Authentication, NIL("purchaseId")),
    FRESH(ns1__TransactionData, NIL("id") NIL("terminal") NIL("location") ZERO("partnerId") NIL("dateTime")),
    FRESH(ns1__LinkRequestData, NIL("transaction")),
    FRESH(ns1__PaymentItem, NIL("payMeans") ZERO("amount")),
    FRESH(ns1__Payment, ""),
    FRESH(ns1__ChequeItemAttr, NIL("name")),
    FRESH(ns1__ChequeItemAttrSeq, ""),
    FRESH(ns1__ChequeItem, NIL("product") ZERO("quantity") ZERO("amount")),
    FRESH(ns1__Cheque, ""),
    FRESH(ns1__AllocChequeItem, NIL("product") ZERO("quantity") ZERO("pointsAmount")),
    FRESH(ns1__AllocCheque, ""),
    FRESH(ns1__PointsAllocation, ""),
    FRESH(ns1__AuthRequestData, NIL("transaction") ZERO("amount") NIL("currency")),
    FRESH(ns1__DirectRequestData, NIL("transaction") ZERO("amount")),
    FRESH(ns1__InfoRequestData, NIL("transaction")),
    FRESH(ns1__CardholderRequestData, NIL("transaction")),
    FRESH(ns1__AuthResponseData, NIL("status")),
    FRESH(ns1__BatchRequestItem, ""),
    FRESH(ns1__BatchRequestSequence, ""),
    FRESH(ns1__BatchRequestData, NIL("sequence")),
    FRESH(ns1__RefundRequestData, NIL("transaction") ZERO("amount") NIL("currency") NIL("origId")),
    FRESH(ns1__RefundResponseData, NIL("authRes")),
    FRESH(ns1__TokenResponseData, NIL("status")),
    FRESH(ns1__InfoDealsResponseData, NIL("authRes")),
    FRESH(ns1__Deal, ZERO("id")),
    FRESH(ns1__IssuedDeal, ZERO("typeId")),
    FRESH(ns1__DealSeq, ""),
    FRESH(ns1__DealType, ZERO("id") NIL("name") NIL("desc") NIL("exclusive")),
    FRESH(ns1__DealTypeSeq, ""),
    FRESH(ns1__ConditionRule, ZERO("minQnt")),
    FRESH(ns1__ConditionRuleSeq, ""),
    FRESH(ns1__DiscountRule, NIL("calcParams")),
    FRESH(ns1__DiscountRuleSeq, ""),
    FRESH(ns1__CalculationParams, ZERO("fix") ZERO("percent")),
    FRESH(ns1__ProductGroup, ""),
    FRESH(ns1__String50Seq, ""),
    FRESH(ns1__ProductClassifier, NIL("name") NIL("value")),
    FRESH(ns1__ProductClassifierSeq, ""),
    FRESH(ns1__AuthDealsRequestData, NIL("transaction") NIL("deals")),
    FRESH(ns1__IssueDealRequestData, NIL("transaction") NIL("deal")),
    FRESH(ns1__IssueDealResponseData, NIL("authRes")),
    FRESH(ns1__PreCalculatedBns, ZERO("Active") ZERO("Inactive")),
    // The literal XML member is written even when null, as an empty element.
    FRESH(ns1__OrderRequestData, NIL("orderId") ZERO("partnerId") NIL("dateTime") "<paymentLang></paymentLang>"),
    FRESH(ns1__OrderResponseData, NIL("status")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints, ""),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_activate, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_linkCard, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_replaceCard, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfo, NIL("transaction") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfoDeals, NIL("transaction") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfo2, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_setCardholder, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_getAuthToken, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_directPoints, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_authPoints, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_authGift, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_authDeals, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_issueDeal, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_reverse, NIL("transaction") NIL("status")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_batchLoad, NIL("request") NIL("status")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_refund, NIL("request") NIL("response")),
    FRESH(_ns1__DORVOLoyaltyPC_USCOREPoints_echo, NIL("request") NIL("response")),
};
#undef FRESH

// A separate fixture class, since the parameter type differs from that of the round-trip test.
class MessageFreshTest : public ::testing::TestWithParam<FreshRow>
{};

TEST_P(MessageFreshTest, WrittenWithNilRequiredAndNoOptionalMembers)
{
    const FreshRow& row = GetParam();
    // The members appear in the order of the schema, so this also fails if two of them change
    // places.
    EXPECT_EQ(row.written(), row.expected);
}

// The table has one row for each type, which keeps the generated names unique.
INSTANTIATE_TEST_SUITE_P(EveryType, MessageFreshTest, ::testing::ValuesIn(kFreshRows),
                         [](const ::testing::TestParamInfo<FreshRow>& info) { return std::string(info.param.type); });

// ---------------------------------------------------------------------------
// Choices: the discriminator of each alternative is its place in the schema,
// counted from 1, and the client-identifier codes are sent unchanged.

// The discriminator that reading `<element/>` into a T gives; -1 on error.
template <class T, int T::*Discriminator>
int DiscriminatorRead(const std::string& element)
{
    // The member to read is a template argument, so every instance has the same plain signature
    // and fits into one table column.
    Context context;
    T value;
    // The element is empty and the other members are missing, which the non-strict default mode
    // allows; only the choice matters here. The -1 lies outside the numbering, which starts at 1.
    return context.Read("<" + element + "/>", value) ? -1 : value.*Discriminator;
}

// One choice of one message type; the position of a name in the list is the number expected for
// it.
struct ChoiceRow
{
    const char* type;
    int (*discriminatorRead)(const std::string&);
    std::vector<std::string> alternatives;  // in schema order
};

// Shows the choice's label in reports in place of the row's bytes.
void PrintTo(const ChoiceRow& row, std::ostream* os)
{
    *os << row.type;
}

// Builds three names from one: ConditionRule gives the label, the class ns1__ConditionRule and its
// member __union_ConditionRule. The alternatives are taken as variable arguments because their
// commas would otherwise count as separate macro parameters.
#define CHOICE(NAME, ...)                                                       \
    ChoiceRow                                                                   \
    {                                                                           \
#NAME, &DiscriminatorRead < ns1__##NAME, &ns1__##NAME::__union_##NAME>, \
        {                                                                       \
            __VA_ARGS__                                                         \
        }                                                                       \
    }

using Root = _ns1__DORVOLoyaltyPC_USCOREPoints;

// The order of the names is the thing under test: a name put in the middle shifts the numbers of
// all that follow. The first seven alternatives of TransactionData and LinkRequestData are the
// same, so a code up to 7 means the same in both. The last row is written out by hand because its
// class name starts with an underscore, which CHOICE does not produce.
const ChoiceRow kChoiceRows[] = {
    CHOICE(TransactionData, "track1", "track2", "track3", "barCode", "pan", "hash", "wyrdata", "cardholder", "phone"),
    CHOICE(LinkRequestData, "track1", "track2", "track3", "barCode", "pan", "hash", "wyrdata"),
    CHOICE(CardholderRequestData, "cardholderInfo", "formOptions"),
    CHOICE(BatchRequestItem, "authData", "refundData", "setCardHolder"),
    CHOICE(ConditionRule, "prodGrp", "prodGrpUse"),
    CHOICE(DiscountRule, "prodGrp", "prodGrpUse"),
    ChoiceRow{
        "root",
        &DiscriminatorRead<Root, &Root::__union_DORVOLoyaltyPC_USCOREPoints>,
        {"activate", "linkCard", "replaceCard", "getInfo", "getInfoDeals", "getInfo2", "setCardholder", "getAuthToken",
         "directPoints", "authPoints", "authGift", "authDeals", "issueDeal", "reverse", "batchLoad", "refund", "echo"}},
};
#undef CHOICE

// Carries the row type for TEST_P and adds nothing else.
class ChoiceTest : public ::testing::TestWithParam<ChoiceRow>
{};

TEST_P(ChoiceTest, AlternativesAreNumberedInSchemaOrder)
{
    const ChoiceRow& row = GetParam();
    // The list counts from 0 and the discriminators from 1, so for ConditionRule prodGrp at index
    // 0 must read as 1 and prodGrpUse at index 1 as 2. The name is added to the message, as one
    // row checks many alternatives.
    for (size_t i = 0; i < row.alternatives.size(); ++i)
        EXPECT_EQ(row.discriminatorRead(row.alternatives[i]), static_cast<int>(i + 1)) << row.alternatives[i];
}

// The labels are the bare names, and "root" for the last row, which also keeps them valid as test
// names.
INSTANTIATE_TEST_SUITE_P(EveryChoice, ChoiceTest, ::testing::ValuesIn(kChoiceRows),
                         [](const ::testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.type); });

// The writing side of the choice: ChoiceTest goes from element to number, this one from number to
// element.
TEST(ClientIdentifierTest, CodesNameTheirElements)
{
    // Indexed by code minus 1, so code 1 is track1 and code 9 is phone. The order has to match the
    // TransactionData row of the choices.
    const char* const names[] = {"track1", "track2",  "track3",     "barCode", "pan",
                                 "hash",   "wyrdata", "cardholder", "phone"};
    // The union's members point to a char* and not to the characters, so the text needs a variable
    // whose address can be taken.
    char* text = const_cast<char*>("abc");
    // Runs past both ends of the range: -1, 0 and 10 name no alternative.
    for (int code = -1; code <= 10; ++code) {
        SCOPED_TRACE(code);
        const bool known = code >= 1 && code <= 9;
        const bool linkable = code >= 1 && code <= 7;  // no cardholder or phone in a link
        // For code 5 this is a pan element around abc; for a code outside 1 to 9 it is empty,
        // meaning that nothing is to be written.
        const std::string identifier =
            known ? std::string("<") + names[code - 1] + ">abc</" + names[code - 1] + ">" : "";

        ns1__TransactionData transaction;
        transaction.partnerId = 1;
        // From here the code alone decides which element name is written, since the pointer set
        // below stays the same for every code.
        transaction.__union_TransactionData = code;
        transaction.union_TransactionData.track1 = &text;  // the alternatives share one slot
        Context context;
        // The identifier belongs between partnerId and dateTime. With an unknown code the message
        // is still written without an error, only lacking that element.
        EXPECT_EQ(context.Write(transaction),
                  NIL("id") NIL("terminal") NIL("location") "<partnerId>1</partnerId>" + identifier + NIL("dateTime"));

        ns1__LinkRequestData link;
        // The same codes are used for the link request. Codes 8 and 9 make the difference: they
        // give cardholder and phone in a transaction but no element here.
        link.__union_LinkRequestData = code;
        link.union_LinkRequestData.track1 = &text;
        // The context is used a second time, which is possible because Write detaches its stream
        // after each message.
        EXPECT_EQ(context.Write(link), NIL("transaction") + (linkable ? identifier : std::string()));
    }
}

// ---------------------------------------------------------------------------
// Strict mode, which the kit never sets but the readers keep: required
// members and list bounds are enforced on reading, nil counting as present.

template <class T>
int ReadStrictly(const std::string& content)
{
    // The strict flag is added to the default mode and does not replace it, so text is still read
    // as UTF-8.
    Context context(SOAP_C_UTFSTRING | SOAP_XML_STRICT);
    T value;
    // Gives the error number itself, as the rows tell one kind of refusal from another.
    return context.Read(content, value);
}

// Like the other rows, it reaches the message type through a function pointer, but expects an
// error code and no text.
struct StrictRow
{
    const char* name;
    int (*read)(const std::string&);
    std::string content;
    // SOAP_OK marks content that must be accepted, so the table shows both sides of a rule.
    int error;
};

// Each item holds just what strict mode demands of an authorisation: the transaction as nil, an
// amount and a currency. The items are valid by themselves, so only their number can make a batch
// fail. A count of 0 gives empty content.
std::string BatchItems(int count)
{
    std::string items;
    for (int i = 0; i < count; ++i)
        items +=
            "<item><authData><transaction "
            "xsi:nil=\"true\"/><amount>1</amount><currency>RUB</currency></authData></item>";
    return items;
}

TEST(StrictReadingTest, RequiredMembersAndListBounds)
{
    // Kept apart because the row for a repeated member needs it twice.
    const std::string code = "<code>0</code>";
    // SOAP_OCCURS stands for too few or too many, as with a missing status or a batch of 101
    // items, where 100 still pass. SOAP_TAG_MISMATCH stands for an element that has no place left:
    // an unknown one, a second code, or a prodGrp after prodGrpUse has already filled the choice.
    // SOAP_TYPE stands for a value outside its type, such as order state 7. Several refusals are
    // paired with a near neighbour that is accepted, so a reader that refused everything would
    // fail as well.
    const StrictRow rows[] = {
        {"a batch of 100 items", &ReadStrictly<ns1__BatchRequestSequence>, BatchItems(100), SOAP_OK},
        {"a batch of 101 items", &ReadStrictly<ns1__BatchRequestSequence>, BatchItems(101), SOAP_OCCURS},
        {"an empty batch", &ReadStrictly<ns1__BatchRequestSequence>, "", SOAP_OCCURS},
        {"a cheque without lines", &ReadStrictly<ns1__Cheque>, "", SOAP_OCCURS},
        {"an answer without status", &ReadStrictly<ns1__AuthResponseData>, "<pcId>1</pcId>", SOAP_OCCURS},
        {"an answer with a nil status", &ReadStrictly<ns1__AuthResponseData>, NIL("status"), SOAP_OK},
        {"a refund without origId", &ReadStrictly<ns1__RefundRequestData>,
         NIL("transaction") "<amount>1</amount>" NIL("currency"), SOAP_OCCURS},
        {"a cheque line without quantity", &ReadStrictly<ns1__ChequeItem>, "<product>p</product><amount>1</amount>",
         SOAP_OCCURS},
        {"a cheque line without its optional members", &ReadStrictly<ns1__ChequeItem>,
         "<product>p</product><quantity>1</quantity><amount>1</amount>", SOAP_OK},
        {"an empty points allocation", &ReadStrictly<ns1__PointsAllocation>, "", SOAP_OK},
        {"an empty product group", &ReadStrictly<ns1__ProductGroup>, "", SOAP_OK},
        {"a condition rule without products", &ReadStrictly<ns1__ConditionRule>, "<minQnt>1</minQnt>", SOAP_OK},
        {"an unknown element", &ReadStrictly<ns1__ResponseStatus>, code + "<extra/>", SOAP_TAG_MISMATCH},
        {"a repeated member", &ReadStrictly<ns1__ResponseStatus>, code + code, SOAP_TAG_MISMATCH},
        {"a second product alternative", &ReadStrictly<ns1__ConditionRule>,
         "<minQnt>1</minQnt><prodGrpUse>A</prodGrpUse><prodGrp/>", SOAP_TAG_MISMATCH},
        {"an operation element without its answer", &ReadStrictly<_ns1__DORVOLoyaltyPC_USCOREPoints_echo>,
         "<request>x</request>", SOAP_OCCURS},
        {"an order state outside 0 to 4", &ReadStrictly<ns1__OrderResponseData>,
         NIL("status") "<orderState>7</orderState>", SOAP_TYPE},
        {"an order state 3", &ReadStrictly<ns1__OrderResponseData>, NIL("status") "<orderState>3</orderState>",
         SOAP_OK},
    };
    for (const StrictRow& row : rows) {
        // The rows run inside one test, so the trace is what tells which of them failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.read(row.content), row.error);
    }
}
#undef NIL
#undef ZERO

}  // namespace
}  // namespace qor_test
