// Every message type read from XML and written back gives the same XML:
// one row per type, each with every member filled (or nil where a required
// member may be nil).

#include "SoapTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qor_test {
namespace {

// Reads `content` as the children of an element into a T and writes the
// T back; returns the written children, or the runtime's error text.
template <class T>
std::string RoundTrip(const std::string& content)
{
    struct soap* soap = soap_new1(SOAP_C_UTFSTRING);
    std::istringstream in("<x xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + content + "</x>");
    std::ostringstream out;
    T value;
    soap->is = &in;
    const bool read = !soap_begin_recv(soap) && value.soap_in(soap, nullptr, nullptr) && !soap_end_recv(soap);
    soap->is = nullptr;
    soap->os = &out;
    const bool written = read && !soap_begin_send(soap) && (value.soap_serialize(soap), true)
                         && !value.soap_put(soap, "x", nullptr) && !soap_end_send(soap);
    std::string result;
    if (!written)
    {
        char text[512];
        result = std::string("error: ") + soap_sprint_fault(soap, text, sizeof text);
    }
    else
    {
        const std::string xml = out.str();
        const size_t begin = xml.find('>', xml.find("<x")) + 1;
        result = xml.substr(begin, xml.rfind("</x>") - begin);
    }
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return result;
}

struct RoundTripRow
{
    const char* type;
    std::string (*roundTrip)(const std::string&);
    std::string content;
};

void PrintTo(const RoundTripRow& row, std::ostream* os) { *os << row.type; }

#define ROW(T, CONTENT) RoundTripRow{#T, &RoundTrip<T>, CONTENT}

const std::string kParams = "<params><item><name>k</name><value>v</value></item></params>";
const std::string kExtension = "<type>loyalty</type><critical>y</critical>" + kParams;
const std::string kTransaction =
    "<id>T-1</id><terminal>term-7</terminal><location>shop-3</location><partnerId>9223372036854775807</partnerId>"
    "<phone>+70000000000</phone><dateTime>20261212140000</dateTime>"
    "<extensions><item>" + kExtension + "</item></extensions>";
const std::string kPayment = "<item><payMeans>cash</payMeans><amount>-250</amount></item>";
const std::string kChequeItem =
    "<product>Хлеб</product><quantity>0.100000001</quantity><amount>-9223372036854775808</amount>"
    "<position>18446744073709551615</position>"
    "<attributes><item><name>colour</name><value/></item></attributes>";
const std::string kAuthRequest =
    "<transaction>" + kTransaction + "</transaction><amount>100</amount><currency>RUB</currency>"
    "<payment>" + kPayment + "</payment><cheque><item>" + kChequeItem + "</item></cheque>"
    "<authentication><purchaseId>P</purchaseId><token>t</token></authentication>";
const std::string kRefundRequest =
    "<transaction>" + kTransaction + "</transaction><payment>" + kPayment + "</payment>"
    "<amount>100</amount><currency>RUB</currency><origId>T-0</origId><origTerminal>t</origTerminal>"
    "<origLocation>l</origLocation><origPartnerId>5</origPartnerId><cheque><item>" + kChequeItem + "</item></cheque>";
const std::string kCardholderRequest =
    "<transaction>" + kTransaction + "</transaction>"
    "<cardholderInfo><item><name>fio</name><value>Иванов</value></item></cardholderInfo>"
    "<getCardholder>1</getCardholder><getAccStatement>0</getAccStatement>"
    "<accStatementParams><countLimit>10</countLimit></accStatementParams>";
const std::string kSummaryItem =
    "<name>bonus</name><relation>own</relation><before>1</before><amount>2</amount>"
    "<amountInc>3</amountInc><amountDec>4</amountDec><after>5</after>";
const std::string kStatementItem =
    "<pcId>6000000000</pcId><operKind>accrual</operKind><operDesc>Начисление</operDesc>"
    "<pcDateTime>20261212</pcDateTime><dateTime>20261211</dateTime><partnerName>Shop</partnerName>"
    "<summary><item>" + kSummaryItem + "</item></summary>";
const std::string kAuthResponse =
    "<status><code>0</code><description>OK</description></status><pcId>123</pcId>"
    "<cardInfo><item><name>n</name><value>v</value><type>t</type><relation>r</relation></item></cardInfo>"
    "<fmtCardInfo><item><name>n</name><value>v</value></item></fmtCardInfo>"
    "<chequeMessage>c</chequeMessage><operatorMessage>o</operatorMessage>"
    "<pointsAllocation><minChequePoints>1</minChequePoints><maxChequePoints>2</maxChequePoints>"
    "<allocCheque><item><product>p</product><quantity>2</quantity><pointsAmount>3</pointsAmount></item></allocCheque>"
    "</pointsAllocation>"
    "<cardholderInfo><item><name>fio</name><value>x</value></item></cardholderInfo>"
    "<accStatementInfo><item>" + kStatementItem + "</item></accStatementInfo>"
    "<eventInfo><item><code>E1</code><message>m</message></item></eventInfo>"
    "<preCalculatedBns><Active>7</Active><Inactive>8</Inactive></preCalculatedBns>";
const std::string kProductGroup =
    "<products><item>A1</item><item/></products><templates><item>A*</item></templates>"
    "<classifiers><item><name>brand</name><value>X</value></item></classifiers>";
const std::string kCalculation = "<fix>10</fix><percent>15</percent><minResult>1</minResult><maxResult>100</maxResult>";
const std::string kDealType =
    "<id>3</id><name>Купон</name><desc>d</desc><exclusive>y</exclusive>"
    "<condRules><item><minQnt>1</minQnt><prodGrp>" + kProductGroup + "</prodGrp></item></condRules>"
    "<dscRules><item><calcParams>" + kCalculation + "</calcParams><lowBoundQnt>1.5</lowBoundQnt>"
    "<highBoundQnt>2.5</highBoundQnt><prodGrpUse>A1</prodGrpUse></item></dscRules>";
const std::string kDeal = "<id>5000000000</id><typeId>4</typeId>";

const RoundTripRow kRows[] = {
    ROW(ns1__ResponseStatus, "<code>-2147483648</code><description>Нет</description>"),
    ROW(ns1__CardInfoItem, "<name>n</name><value>v</value><type>t</type><relation xsi:nil=\"true\"/>"),
    ROW(ns1__CardInfo, "<item><name>n</name><value>v</value><type>t</type><relation>r</relation></item>"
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
    ROW(ns1__TransactionData, kTransaction),
    ROW(ns1__LinkRequestData, "<transaction>" + kTransaction + "</transaction><barCode>2000000000008</barCode>"),
    ROW(ns1__PaymentItem, "<payMeans>card</payMeans><amount>1</amount>"),
    ROW(ns1__Payment, kPayment + kPayment),
    ROW(ns1__ChequeItemAttr, "<name>colour</name><value>red</value>"),
    ROW(ns1__ChequeItemAttrSeq, "<item><name>colour</name><value>red</value></item>"),
    ROW(ns1__ChequeItem, kChequeItem),
    ROW(ns1__Cheque, "<item>" + kChequeItem + "</item>"),
    ROW(ns1__AllocChequeItem, "<product>p</product><quantity>1.5</quantity><pointsAmount>3</pointsAmount>"),
    ROW(ns1__AllocCheque, "<item><product>p</product><quantity>1.5</quantity><pointsAmount>3</pointsAmount></item>"),
    ROW(ns1__PointsAllocation, "<minChequePoints>1</minChequePoints><maxChequePoints>2</maxChequePoints>"
                               "<allocCheque><item><product>p</product><quantity>1</quantity>"
                               "<pointsAmount>3</pointsAmount></item></allocCheque>"),
    ROW(ns1__AuthRequestData, kAuthRequest),
    ROW(ns1__DirectRequestData, "<transaction>" + kTransaction + "</transaction><amount>5</amount><promoId>6</promoId>"),
    ROW(ns1__InfoRequestData, "<transaction>" + kTransaction + "</transaction><cheque><item>" + kChequeItem
                                  + "</item></cheque><getCardholder>1</getCardholder><getAccStatement>1</getAccStatement>"
                                    "<accStatementParams><countLimit>3</countLimit></accStatementParams>"
                                    "<getPreCalcBns>1</getPreCalcBns><currency>RUB</currency>"),
    ROW(ns1__CardholderRequestData, kCardholderRequest),
    ROW(ns1__AuthResponseData, kAuthResponse),
    ROW(ns1__BatchRequestItem, "<refundData>" + kRefundRequest + "</refundData>"),
    ROW(ns1__BatchRequestSequence, "<item><authData>" + kAuthRequest + "</authData></item>"
                                   "<item><setCardHolder>" + kCardholderRequest + "</setCardHolder></item>"),
    ROW(ns1__BatchRequestData, "<sequence><item><refundData>" + kRefundRequest + "</refundData></item></sequence>"),
    ROW(ns1__RefundRequestData, kRefundRequest),
    ROW(ns1__RefundResponseData, "<authRes>" + kAuthResponse + "</authRes><payment>" + kPayment + "</payment>"),
    ROW(ns1__TokenResponseData, "<status><code>0</code></status><validThrough>2026-12-31</validThrough>"),
    ROW(ns1__InfoDealsResponseData, "<authRes>" + kAuthResponse + "</authRes><deals><item>" + kDeal
                                        + "</item></deals><dealTypes><item>" + kDealType + "</item></dealTypes>"),
    ROW(ns1__Deal, kDeal),
    ROW(ns1__IssuedDeal, "<typeId>4</typeId><startDate>20260101000000</startDate><endDate>20261231235959</endDate>"),
    ROW(ns1__DealSeq, "<item>" + kDeal + "</item><item><id>1</id></item>"),
    ROW(ns1__DealType, kDealType),
    ROW(ns1__DealTypeSeq, "<item>" + kDealType + "</item>"),
    ROW(ns1__ConditionRule, "<minQnt>2</minQnt><prodGrpUse>B2</prodGrpUse>"),
    ROW(ns1__ConditionRuleSeq, "<item><minQnt>2</minQnt><prodGrp>" + kProductGroup + "</prodGrp></item>"),
    ROW(ns1__DiscountRule, "<calcParams>" + kCalculation + "</calcParams><lowBoundQnt>1</lowBoundQnt>"
                           "<highBoundQnt>2</highBoundQnt><prodGrp>" + kProductGroup + "</prodGrp>"),
    ROW(ns1__DiscountRuleSeq, "<item><calcParams xsi:nil=\"true\"/></item>"),
    ROW(ns1__CalculationParams, kCalculation),
    ROW(ns1__ProductGroup, kProductGroup),
    ROW(ns1__String50Seq, "<item>" + std::string(200, 'z') + "</item><item/>"),
    ROW(ns1__ProductClassifier, "<name>brand</name><value>X</value>"),
    ROW(ns1__ProductClassifierSeq, "<item><name>brand</name><value>X</value></item>"),
    ROW(ns1__AuthDealsRequestData, "<transaction>" + kTransaction + "</transaction><deals><item>" + kDeal + "</item></deals>"),
    ROW(ns1__IssueDealRequestData, "<transaction>" + kTransaction + "</transaction><deal><typeId>4</typeId></deal>"),
    ROW(ns1__IssueDealResponseData, "<authRes>" + kAuthResponse + "</authRes><deal>" + kDeal + "</deal>"),
    ROW(ns1__PreCalculatedBns, "<Active>-1</Active><Inactive>9000000000</Inactive>"),
    ROW(ns1__OrderRequestData, "<orderId>O-1</orderId><partnerId>1</partnerId><amount>2</amount><currency>RUB</currency>"
                               "<dateTime>20261212</dateTime><returnUrl>https://shop/</returnUrl>"
                               "<paymentLang><lang code=\"ru\">Русский</lang></paymentLang>"
                               "<extensions><item>" + kExtension + "</item></extensions>"),
    ROW(ns1__OrderResponseData, "<status><code>0</code></status><paymentUrl>https://pay/</paymentUrl><orderState>2</orderState>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints, "<refund><request>" + kRefundRequest + "</request><response><authRes>"
                                               + kAuthResponse + "</authRes></response></refund>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_activate, "<request>" + kAuthRequest + "</request><response>" + kAuthResponse + "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_linkCard, "<request><transaction xsi:nil=\"true\"/><track2>;123=45?</track2></request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_replaceCard, "<request><transaction xsi:nil=\"true\"/><hash>ab12</hash></request><response>" + kAuthResponse + "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfo, "<transaction>" + kTransaction + "</transaction><response>" + kAuthResponse + "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfoDeals, "<transaction>" + kTransaction + "</transaction><response><authRes xsi:nil=\"true\"/><deals><item>" + kDeal + "</item></deals></response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getInfo2, "<request><transaction xsi:nil=\"true\"/><getPreCalcBns>1</getPreCalcBns></request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_setCardholder, "<request>" + kCardholderRequest + "</request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_getAuthToken, "<request>" + kAuthRequest + "</request><response><status><code>0</code></status><validThrough>x</validThrough></response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_directPoints, "<request><transaction xsi:nil=\"true\"/><amount>1</amount></request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_authPoints, "<request>" + kAuthRequest + "</request><response>" + kAuthResponse + "</response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_authGift, "<request>" + kAuthRequest + "</request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_authDeals, "<request><transaction xsi:nil=\"true\"/><deals><item>" + kDeal + "</item></deals></request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_issueDeal, "<request><transaction xsi:nil=\"true\"/><deal><typeId>1</typeId></deal></request><response><authRes xsi:nil=\"true\"/><deal><id>1</id></deal></response>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_reverse, "<transaction>" + kTransaction + "</transaction><status><code>3</code></status>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_batchLoad, "<request><sequence xsi:nil=\"true\"/></request><status><code>0</code></status>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_refund, "<request>" + kRefundRequest + "</request><response xsi:nil=\"true\"/>"),
    ROW(_ns1__DORVOLoyaltyPC_USCOREPoints_echo, "<request>эхо</request><response>эхо</response>"),
};

class MessageRoundTripTest : public ::testing::TestWithParam<RoundTripRow>
{
};

TEST_P(MessageRoundTripTest, ReadAndWrittenBackUnchanged)
{
    const RoundTripRow& row = GetParam();
    EXPECT_EQ(row.roundTrip(row.content), row.content);
}

INSTANTIATE_TEST_SUITE_P(EveryType, MessageRoundTripTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RoundTripRow>& info) { return std::string(info.param.type); });

}  // namespace
}  // namespace qor_test
