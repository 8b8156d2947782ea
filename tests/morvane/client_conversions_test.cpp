// How the client object shapes what it sends and reads what it is answered,
// its upload packets, its searches and its test double, against the
// loopback centre.

#include "ClientOperationsKit.h"
#include "acc_statement_item_interface.h"
#include "auth_response_interface.h"
#include "card_info_item_interface.h"
#include "card_mapper_interface.h"
#include "cardholder_request_interface.h"
#include "deal_type_interface.h"
#include "disc_rule_interface.h"
#include "calc_params_interface.h"
#include "extension_interface.h"
#include "fmt_card_info_item_interface.h"
#include "info_deals_response_interface.h"
#include "info_request_interface.h"
#include "issue_deal_request_interface.h"
#include "issue_deal_response_interface.h"
#include "link_request_interface.h"
#include "morvane_batch_load_interface.h"
#include "morvane_stub_interface.h"
#include "query_info_interface.h"
#include "refund_request_interface.h"
#include "refund_response_interface.h"
#include "token_response_interface.h"
#include "support/TestSecrets.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace qor_test {
namespace {

using namespace loyalty;
using ulmarsh::SI;

// A request shaped by the client, and what the centre received (or -587 /
// -584 with nothing sent).
struct ConversionRow
{
    const char* name;
    // Compared with the operation the centre recorded, for rows that are expected to be sent.
    const char* soapOperation;
    // The client's return code. Anything but 0 also means that no call may have reached the
    // centre.
    int expected;
    std::function<int(ClientOperations&)> send;
    std::function<void(const CentreRequest&)> check;  // when expected is 0
};

// The shape runs after ForCard and before the call, so a row states just what differs from an
// ordinary request. An empty shape sends the request as ForCard left it.
int SendInfo(ClientOperations& kit, const std::function<void(IInfoRequest&)>& shape)
{
    SI<IInfoRequest> request = kit.ForCard(kit.Client()->CreateInfoRequest());
    shape(*request.Get());
    SI<IAuthResponse> response = kit.Take(kit.Client()->CreateAuthResponse());
    return kit.Client()->GetInfo_V1(request.Get(), response.Get());
}

// The same pattern for a purchase: the shape can override or remove what Purchase put in, and the
// client's code comes back unchanged for the row to compare.
int SendPurchase(ClientOperations& kit, const std::function<void(IAuthRequest&)>& shape)
{
    SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
    shape(*request.Get());
    SI<IAuthResponse> response = kit.Take(kit.Client()->CreateAuthResponse());
    return kit.Client()->AuthPoints(request.Get(), response.Get());
}

// For requests recorded from authPoints with at least one cheque line. Neither the cheque nor its
// count is checked here, so the row must be sure of both.
const qc::ns1__ChequeItem& FirstLine(const CentreRequest& request)
{
    return *std::get<const qc::ns1__AuthRequestData*>(request)->cheque->item[0];
}

// Each row pairs a lambda that sends with one that reads what arrived. The rows run in this order
// on one client, so a change made to the client itself lasts into the rows after it.
std::vector<ConversionRow> ConversionRows()
{
    return {
        {"the request's own terminal wins", "authPoints", 0,
         [](ClientOperations& kit) {
             return SendPurchase(kit, [](IAuthRequest& request) { SI<ITransaction>(&request)->SetTerminal("OWN"); });
         },
         [](const CentreRequest& request) {
             // The request's "OWN" must win over the client's terminal, while the location, which
             // the row does not touch, still arrives as L-1.
             EXPECT_STREQ(TransactionOf(request)->terminal, "OWN");
             EXPECT_STREQ(TransactionOf(request)->location, "L-1");
         }},
        {"position never set is absent, 0 is sent", "authPoints", 0,
         [](ClientOperations& kit) {
             return SendPurchase(kit, [&kit](IAuthRequest& request) {
                 SI<IChequeItem> second = kit.Take(kit.Client()->CreateChequeItem());
                 second->SetProduct("P2");
                 // Set to 0 on purpose: the first line's position is left alone, and the two must
                 // stay distinguishable on the wire.
                 second->SetPosition(0);
                 request.GetCheque()->Add(second.Get());
             });
         },
         [](const CentreRequest& request) {
             // An absent position is a null pointer, not a pointer to 0.
             EXPECT_FALSE(FirstLine(request).position);
             const auto* sent = std::get<const qc::ns1__AuthRequestData*>(request);
             // Guards the dereference on the next line; a fatal assertion leaves this lambda only,
             // and the table goes on.
             ASSERT_TRUE(sent->cheque->item[1]->position);
             EXPECT_EQ(*sent->cheque->item[1]->position, 0u);
         }},
        {"the request's extensions, then the client's", "authPoints", 0,
         [](ClientOperations& kit) {
             SI<IExtension> own = kit.Take(kit.Client()->CreateExtension());
             own->SetType("client");
             own->SetCritical(true);
             // Emptied first so that the client contributes exactly one extension and the total of
             // two can be checked. The new one stays on the client for the later rows, which do
             // not look at extensions.
             kit.Client()->GetExtensions()->Clear();
             kit.Client()->GetExtensions()->Add(own.Get());
             return SendPurchase(kit, [&kit](IAuthRequest& request) {
                 SI<IExtension> mine = kit.Take(kit.Client()->CreateExtension());
                 // No critical flag is set on this one, which must arrive as "n", while the
                 // client's own arrives as "y".
                 mine->SetType("request");
                 mine->AddParam("k", "v");
                 request.GetExtensions()->Add(mine.Get());
             });
         },
         [](const CentreRequest& request) {
             const qc::ns1__ExtensionSeq* sent = TransactionOf(request)->extensions;
             ASSERT_TRUE(sent);
             // The count is checked before the items are indexed; the order then shows the
             // request's extension at 0 and the client's at 1.
             ASSERT_EQ(sent->__sizeitem, 2);
             EXPECT_STREQ(sent->item[0]->type, "request");
             EXPECT_STREQ(sent->item[0]->critical, "n");
             ASSERT_TRUE(sent->item[0]->params && sent->item[0]->params->__sizeitem == 1);
             EXPECT_STREQ(sent->item[0]->params->item[0]->value, "v");
             EXPECT_STREQ(sent->item[1]->type, "client");
             EXPECT_STREQ(sent->item[1]->critical, "y");
         }},
        {"information request without a statement sends neither element", "getInfo2", 0,
         [](ClientOperations& kit) { return SendInfo(kit, [](IInfoRequest&) {}); },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__InfoRequestData*>(request);
             // Null pointers here mean that the elements are left out altogether, unlike the
             // cardholder request in the next row.
             EXPECT_FALSE(sent->getAccStatement);
             EXPECT_FALSE(sent->accStatementParams);
             EXPECT_FALSE(sent->currency);
         }},
        {"cardholder request without a statement sends \"0\"", "setCardholder", 0,
         [](ClientOperations& kit) {
             SI<ICardholderRequest> request = kit.ForCard(kit.Client()->CreateCardholderRequest());
             // Set so that the two flags differ: this one must arrive as the text "1" and the
             // statement flag, which is not set, as "0".
             request->SetGetCardholder(1);
             SI<IAuthResponse> response = kit.Take(kit.Client()->CreateAuthResponse());
             return kit.Client()->SetCardholder(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__CardholderRequestData*>(request);
             EXPECT_EQ(Slot(sent->getAccStatement), "0");
             EXPECT_EQ(Slot(sent->getCardholder), "1");
             // The tag of a gSOAP union; 0 says that none of its members was chosen.
             EXPECT_EQ(sent->__union_CardholderRequestData, 0);
         }},
        {"a deal type that is no number goes as 0", "issueDeal", 0,
         [](ClientOperations& kit) {
             SI<IIssueDealRequest> request = kit.ForCard(kit.Client()->CreateIssueDealRequest());
             // Text without a number in it is not refused: the request still goes out, with the
             // type as 0.
             request->GetDeal()->SetTypeId("abc");
             SI<IIssueDealResponse> response = kit.Take(kit.Client()->CreateIssueDealResponse());
             return kit.Client()->IssueDeal(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             EXPECT_EQ(std::get<const qc::ns1__IssueDealRequestData*>(request)->deal->typeId, 0);
         }},
        {"linked card of type 8 has no wire form", "linkCard", -587,
         [](ClientOperations& kit) {
             SI<ILinkRequest> request = kit.ForCard(kit.Client()->CreateLinkRequest());
             request->SetLinkID("IvanovIvan");
             // The card itself is in order; the type of the linked identifier is what makes the
             // client answer -587 before anything is sent.
             request->SetLinkIDType(8);
             SI<IAuthResponse> response = kit.Take(kit.Client()->CreateAuthResponse());
             return kit.Client()->LinkCard(request.Get(), response.Get());
         },
         nullptr},
        {"a request without its cheque", "authPoints", -584,
         [](ClientOperations& kit) {
             // Takes the cheque away after Purchase has filled the request, so the missing cheque
             // is what leads to -584.
             return SendPurchase(kit, [](IAuthRequest& request) { request.SetCheque(nullptr); });
         },
         nullptr},
        {"an issue request without its deal", "issueDeal", -584,
         [](ClientOperations& kit) {
             SI<IIssueDealRequest> request = kit.ForCard(kit.Client()->CreateIssueDealRequest());
             // The deal is removed from an otherwise usable request, which must be refused in the
             // same way as a missing cheque.
             request->SetDeal(nullptr);
             SI<IIssueDealResponse> response = kit.Take(kit.Client()->CreateIssueDealResponse());
             return kit.Client()->IssueDeal(request.Get(), response.Get());
         },
         nullptr},
    };
}

TEST_F(ClientOperations, RequestsAreShapedForTheWire)
{
    CentreReply issued;
    // An issueDeal answer without a deal is read as -589, so the row that issues a deal needs this
    // content to end with 0.
    issued.content = "<deal><id>1</id></deal>";
    ASSERT_TRUE(centre_.Script("issueDeal", issued));
    for (const ConversionRow& row : ConversionRows()) {
        SCOPED_TRACE(row.name);
        // Leaves the calls of this row alone in the record, which both the empty check and the
        // count of one below rely on.
        centre_.ClearCalls();
        EXPECT_EQ(row.send(*this), row.expected) << log.All();
        // A refused row has no request to look at and its check is empty. Calling an empty
        // std::function throws, so the loop must move on here.
        if (row.expected != 0) {
            EXPECT_TRUE(centre_.Calls().empty());
            continue;
        }
        // Fatal, because the lines below read the last call.
        ASSERT_EQ(centre_.Calls().size(), 1u);
        EXPECT_EQ(LastCall().operation, row.soapOperation);
        row.check(LastCall().request);
    }
}

// With the card mapper the number of a matching card goes as "hash"; a
// type 1 identifier is never mapped. An information request is not given
// the mapper, yet its number is mapped on the way out.
TEST_F(ClientOperations, CardMapperSendsTheHashInPlaceOfTheNumber)
{
    // A client of its own, separate from the fixture's, so it needs its whole configuration and
    // its terminal, location and partner before Init.
    SI<IMorvane> mapping = host.Create<IMorvane>("MappingMorvane");
    ASSERT_TRUE(mapping.Get());
    Configure(mapping.Get(), centre_, CertFile("client.p12"));
    mapping->SetTerminal("T-1");
    mapping->SetLocation("L-1");
    mapping->SetPartnerID(77);
    ASSERT_EQ(mapping->Init(), 0);
    // The mapper's interface is asked of the client itself, so the prefix takes effect on what
    // this client sends.
    SI<ICardMapper>(mapping.Get())->AddPrefix("4000");
    const struct
    {
        int type;
        const char* clientId;
        // The kind expected on the wire: a card number given as 5 must leave as 6, the hash, and a
        // track 1 given as 1 must stay 1.
        int sentType;
    } rows[] = {{5, kCard, 6}, {1, test_support::kPurchaseTrack1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        SI<IInfoRequest> request = ForCard(mapping->CreateInfoRequest(), row.clientId, row.type);
        SI<IAuthResponse> response = Take(mapping->CreateAuthResponse());
        EXPECT_EQ(mapping->GetInfo_V1(request.Get(), response.Get()), 0) << log.All();
        const qc::ns1__TransactionData* sent = TransactionOf(LastCall().request);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->__union_TransactionData, row.sentType);
        // The union holds a hash only under tag 6; for the type 1 row the same memory belongs to
        // another member.
        if (row.sentType == 6) {
            // Five bytes of the first digest make ten hexadecimal digits at positions 0 to 9, so
            // the colon stands at 10.
            EXPECT_EQ(Slot(sent->union_TransactionData.hash).find(':'), 10u);
        }
    }
    mapping->UnInit();
}

// An answer and how the response and the result take it.
struct AnswerRow
{
    const char* name;
    const char* soapOperation;
    // What the loopback centre is scripted to answer to the operation named above.
    CentreReply reply;
    // The client's result, which is not the centre's status as sent: status 151 of a purchase is
    // expected as -151.
    int expected;
    // Runs the operation and leaves its response in the slot, so that it can still be read after
    // the function has returned.
    std::function<int(ClientOperations&, SI<ulmarsh::Interface>&)> run;
    // Reads the response and the client's last error; empty where the result alone matters.
    std::function<void(ulmarsh::Interface*, IMorvane*)> check;
};

// The slot is filled before the call, so the check has a response to read even when the operation
// gives an error, as in the row with status 151.
int RunAuthPoints(ClientOperations& kit, SI<ulmarsh::Interface>& slot)
{
    SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
    SI<IAuthResponse> response = kit.Take(kit.Client()->CreateAuthResponse());
    slot = SI<ulmarsh::Interface>(response.Get());
    return kit.Client()->AuthPoints(request.Get(), response.Get());
}

// The original operation is named by values that differ from the client's own, such as partner 76
// beside 77. The slot is filled before the call here too.
int RunRefund(ClientOperations& kit, SI<ulmarsh::Interface>& slot)
{
    SI<IRefundRequest> request = kit.Purchase(kit.Client()->CreateRefundRequest());
    request->SetOrigID("ORIGINAL1");
    request->SetOrigTerminal("T0");
    request->SetOrigLocation("L0");
    request->SetOrigPartnerID(76);
    SI<IRefundResponse> response = kit.Take(kit.Client()->CreateRefundResponse());
    slot = SI<ulmarsh::Interface>(response.Get());
    return kit.Client()->Refund_V1(request.Get(), response.Get(), 0);
}

// A reverse has no response object, so the slot stays empty and the rows using this function must
// not have a check that reads it.
int RunReverse(ClientOperations& kit, SI<ulmarsh::Interface>&)
{
    SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
    return kit.Client()->Reverse_1_9(request.Get(), 0);
}

// Sends an ordinary purchase request but takes the answer into a token response, which the check
// must ask for by that interface.
int RunToken(ClientOperations& kit, SI<ulmarsh::Interface>& slot)
{
    SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
    SI<ITokenResponse> response = kit.Take(kit.Client()->CreateTokenResponse());
    slot = SI<ulmarsh::Interface>(response.Get());
    return kit.Client()->GetAuthToken(request.Get(), response.Get());
}

// This operation takes the card number and its type, 5, directly instead of a request object.
int RunInfoDeals(ClientOperations& kit, SI<ulmarsh::Interface>& slot)
{
    SI<IInfoDealsResponse> response = kit.Take(kit.Client()->CreateInfoDealsResponse());
    slot = SI<ulmarsh::Interface>(response.Get());
    return kit.Client()->GetInfoDeals(ClientOperations::kCard, 5, response.Get());
}

int RunIssueDeal(ClientOperations& kit, SI<ulmarsh::Interface>& slot)
{
    SI<IIssueDealRequest> request = kit.ForCard(kit.Client()->CreateIssueDealRequest());
    // A proper number, so that the row using this depends on the answer and not on how the type is
    // converted.
    request->GetDeal()->SetTypeId("4");
    SI<IIssueDealResponse> response = kit.Take(kit.Client()->CreateIssueDealResponse());
    slot = SI<ulmarsh::Interface>(response.Get());
    return kit.Client()->IssueDeal(request.Get(), response.Get());
}

// The content is XML placed in the answer beside the status; left empty, the answer carries the
// status and its text alone.
CentreReply Reply(int code, const char* text, const std::string& content = "")
{
    CentreReply reply;
    reply.statusCode = code;
    reply.statusText = text;
    reply.content = content;
    return reply;
}

// Builds incomplete answers; the status code and text keep their defaults. What the second flag
// removes depends on the operation: the status of a purchase, but the authorisation part of a
// refund or of a deals answer.
CentreReply Omitting(bool answer, bool status, const std::string& content = "")
{
    CentreReply reply;
    reply.omitAnswer = answer;
    reply.omitStatus = status;
    reply.content = content;
    return reply;
}

// A missing text becomes "(none)", which differs from every text the tests expect and is easy to
// spot in a failure message.
const char* LastError(IMorvane* client, int code)
{
    const char* text = client->GetLastErrorText(code);
    return text ? text : "(none)";
}

// The rows fix how a status becomes a result. A positive one is negated, so 151 gives -151. A
// negative one depends on the operation: -5 gives 0 for a purchase, but 5 for a refund or a
// reverse. An answer lacking a required part gives -589, with the token operation as the
// exception.
std::vector<AnswerRow> AnswerRows()
{
    return {
        {"status 0 with a description", "authPoints", Reply(0, "OK"), 0, RunAuthPoints,
         [](ulmarsh::Interface* response, IMorvane* client) {
             EXPECT_STREQ(SI<IAuthResponse>(response)->GetStatusDesc(), "OK");
             EXPECT_STREQ(LastError(client, 0), "OK");
         }},
        {"a refusal still carries its card information and events", "authPoints",
         Reply(151, "Карта заблокирована",
               "<cardInfo><item><name>balance</name><value>10</value><type>t</type><relation>r</relation></item>"
               "</cardInfo><eventInfo><item><code>E1</code><message>m</message></item></eventInfo>"),
         -151, RunAuthPoints,
         [](ulmarsh::Interface* response, IMorvane* client) {
             SI<IAuthResponse> answer(response);
             // The response keeps the centre's positive status, while the result and the code for
             // the error text are its negative.
             EXPECT_EQ(answer->GetStatus(), 151);
             EXPECT_STREQ(LastError(client, -151), "Карта заблокирована");
             // Fatal, so the searches below run on a list known to hold its one item.
             ASSERT_EQ(answer->GetCardInfo()->GetCount(), 1);
             EXPECT_TRUE(client->FindCardInfoItem(answer->GetCardInfo(), "balance", "t", "r"));
             // Name and type are the same as in the search above, so a differing relation alone
             // must be enough to miss.
             EXPECT_FALSE(client->FindCardInfoItem(answer->GetCardInfo(), "balance", "t", "other"));
             EXPECT_EQ(answer->GetEventInfo()->GetCount(), 1);
         }},
        {"a negative status counts as done", "authPoints", Reply(-5, ""), 0, RunAuthPoints, nullptr},
        {"a negative status of a refund is its positive result", "refund", Reply(-5, ""), 5, RunRefund, nullptr},
        {"a negative status of a reverse is its positive result", "reverse", Reply(-5, ""), 5, RunReverse, nullptr},
        {"an empty card information list empties the response's", "authPoints", Reply(0, "", "<cardInfo/>"), 0,
         RunAuthPoints,
         [](ulmarsh::Interface* response, IMorvane*) {
             // Checks the count through the response's own list, which must still exist although
             // the answer's element was empty.
             EXPECT_EQ(SI<IAuthResponse>(response)->GetCardInfo()->GetCount(), 0);
         }},
        {"statement kinds and deal types", "getInfoDeals",
         Reply(0, "",
               "<authRes><accStatementInfo><item><pcId>1</pcId><operKind>bonus</operKind><operDesc>d</operDesc>"
               "<pcDateTime>x</pcDateTime><dateTime>y</dateTime><partnerName>p</partnerName></item>"
               "<item><pcId>2</pcId><operKind>gift</operKind><operDesc>d</operDesc><pcDateTime>x</pcDateTime>"
               "<dateTime>y</dateTime><partnerName>p</partnerName></item></accStatementInfo></authRes>"
               "<dealTypes><item><id>1</id><name>a</name><desc>b</desc><exclusive>yes</exclusive>"
               "<dscRules><item><calcParams><fix>3</fix><percent>10</percent><minResult>1</minResult>"
               "<maxResult>9</maxResult></calcParams><prodGrpUse>all</prodGrpUse></item></dscRules></item>"
               "<item><id>2</id><name>a</name><desc>b</desc><exclusive>Y</exclusive></item></dealTypes>"),
         0, RunInfoDeals,
         [](ulmarsh::Interface* response, IMorvane*) {
             SI<IInfoDealsResponse> deals(response);
             SI<ulmarsh::IObjectCollection> lines(deals->GetAuthResp()->GetAccStatementInfo());
             // Both items must be there before they are fetched by index.
             ASSERT_EQ(lines->GetCount(), 2);
             // The kind "bonus" is translated into the client's own name for the operation, while
             // "gift" on the next line has no translation and passes through as it came.
             EXPECT_STREQ(SI<IAccStatementItem>(lines->GetAt(0))->GetOperType(), "AuthPoints(Accounting)");
             EXPECT_STREQ(SI<IAccStatementItem>(lines->GetAt(1))->GetOperType(), "gift");
             ASSERT_EQ(deals->GetDealTypes()->GetCount(), 2);
             SI<IDealType> first(deals->GetDealTypes()->GetAt(0));
             EXPECT_TRUE(first->GetExclusive());
             // The second type says "Y" where the first says "yes", and just the latter is read as
             // exclusive.
             EXPECT_FALSE(SI<IDealType>(deals->GetDealTypes()->GetAt(1))->GetExclusive());
             SI<IDiscRule> rule(first->GetDiscRules()->GetAt(0));
             EXPECT_STREQ(rule->GetProdGrpUse(), "all");
             // Each limit has a value of its own in the answer (1, 9 and 10), so fields read into
             // the wrong place would show.
             EXPECT_EQ(rule->GetCalcParams()->GetMinResult(), 1);
             EXPECT_EQ(rule->GetCalcParams()->GetMaxResult(), 9);
             EXPECT_EQ(rule->GetCalcParams()->GetPercent(), 10);
         }},
        {"a token answer without validThrough", "getAuthToken", Reply(0, ""), 0, RunToken,
         [](ulmarsh::Interface* response, IMorvane*) {
             // A missing element must read as an empty string, not as a null pointer.
             EXPECT_STREQ(SI<ITokenResponse>(response)->GetValidThrough(), "");
         }},
        {"a token answer without its response still counts as done", "getAuthToken", Omitting(true, false), 0, RunToken,
         nullptr},
        {"an answer without its response", "authPoints", Omitting(true, false), -589, RunAuthPoints, nullptr},
        {"an answer without its status", "authPoints", Omitting(false, true, "<pcId>5</pcId>"), -589, RunAuthPoints,
         [](ulmarsh::Interface* response, IMorvane*) {
             // The answer does carry transaction number 5, but without a status it is not
             // accepted, so the response must still show 0.
             EXPECT_EQ(SI<IAuthResponse>(response)->GetTransactionID(), 0);
         }},
        {"a refund answer without its authorisation part", "refund", Omitting(false, true), -589, RunRefund, nullptr},
        {"a reverse answer without its status", "reverse", Omitting(true, false), -589, RunReverse, nullptr},
        {"an issue answer without its deal", "issueDeal", Reply(0, ""), -589, RunIssueDeal, nullptr},
        {"a deals answer without its authorisation part", "getInfoDeals", Omitting(false, true), -589, RunInfoDeals,
         nullptr},
    };
}

TEST_F(ClientOperations, AnswersAreReadIntoTheResponse)
{
    for (const AnswerRow& row : AnswerRows()) {
        SCOPED_TRACE(row.name);
        // Drops the answers scripted by earlier rows, so each row meets its own reply alone.
        centre_.ClearScripts();
        ASSERT_TRUE(centre_.Script(row.soapOperation, row.reply));
        // A new slot for each row, so a check cannot read the response of the row before.
        SI<ulmarsh::Interface> response;
        EXPECT_EQ(row.run(*this, response), row.expected) << log.All();
        // These answers have no usable status text of their own, so the client's fixed text for
        // the code is expected in every such row.
        if (row.expected == -589) {
            EXPECT_STREQ(LastError(client_.Get(), -589), "Неизвестная ошибка SOAP");
        }
        if (row.check) row.check(response.Get(), client_.Get());
    }
}

// A packet of an authorisation, a refund and a cardholder request, an empty
// packet and a refused one.
TEST_F(ClientOperations, BatchLoadSendsOnePacket)
{
    // Stored requests are not validated again: empty transaction fields
    // take the client's settings and a pay means goes by its first letter.
    SI<IAuthRequest> purchase = Purchase(client_->CreateAuthRequest());
    // Blanked here so that the packet must show the client's L-1, and 77 in place of the 0 set on
    // the next line.
    SI<ITransaction>(purchase.Get())->SetLocation("");
    SI<ITransaction>(purchase.Get())->SetPartnerID(0);
    // Not a plain pay means: the packet must carry "C", its first letter.
    SI<IPaymentItem>(purchase->GetPayment()->GetAt(0))->SetPayMeans("CX");
    SI<IRefundRequest> refund = Purchase(client_->CreateRefundRequest());
    SI<ICardholderRequest> cardholder = ForCard(client_->CreateCardholderRequest());
    // The array holds bare pointers taken through temporary holders. The three requests above keep
    // the objects alive, so they must outlast each BatchLoad that uses the array.
    IQueryInfo* items[] = {SI<IQueryInfo>(purchase.Get()).Get(), SI<IQueryInfo>(refund.Get()).Get(),
                           SI<IQueryInfo>(cardholder.Get()).Get()};
    SI<IMorvaneBatchLoad> batch(client_.Get());
    ASSERT_TRUE(centre_.Script("batchLoad", Reply(0, "")));
    ASSERT_EQ(batch->BatchLoad(items, 3), 0) << log.All();
    const auto* sent = std::get<const qc::ns1__BatchRequestData*>(LastCall().request);
    // The null checks come before the count, and all of it before the items are read below.
    ASSERT_TRUE(sent && sent->sequence && sent->sequence->__sizeitem == 3);
    EXPECT_STREQ(TransactionOf(LastCall().request)->location, "L-1");
    EXPECT_EQ(TransactionOf(LastCall().request)->partnerId, 77);
    EXPECT_STREQ(sent->sequence->item[0]->union_BatchRequestItem.authData->payment->item[0]->payMeans, "C");
    // The union tags must be 1 for the authorisation, 2 for the refund and 3 for the cardholder
    // request, which here equals the place in the packet plus one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sent->sequence->item[i]->__union_BatchRequestItem, i == 2 ? 3 : i + 1);
    EXPECT_EQ(Dumps("BatchOperation"), 3);
    // A status of 0 is logged as information; the refusal further down must be logged as an error,
    // with its text in brackets.
    EXPECT_EQ(log.Count("BatchLoad Response 0", ulmarsh::LOG_INF), 1);

    // No items is not an error: the packet still goes to the centre, with a sequence of length 0.
    EXPECT_EQ(batch->BatchLoad(nullptr, 0), 0);
    EXPECT_EQ(std::get<const qc::ns1__BatchRequestData*>(LastCall().request)->sequence->__sizeitem, 0);

    // Replaces the earlier reply for this operation. The refusal comes back negated, as for a
    // single purchase, and its text is kept under that code.
    ASSERT_TRUE(centre_.Script("batchLoad", Reply(212, "Пакет отклонён")));
    EXPECT_EQ(batch->BatchLoad(items, 1), -212);
    EXPECT_STREQ(LastError(client_.Get(), -212), "Пакет отклонён");
    EXPECT_EQ(log.Count("BatchLoad Response 212 (Пакет отклонён)", ulmarsh::LOG_ERR), 1);
}

// A cheque line that is no cheque item throws half-way through the build:
// the arena frees what was made (the sanitiser watches) and the operation
// gives the framework's code.
TEST_F(ClientOperations, ABuilderThrowingHalfWayLeaksNothing)
{
    SI<IAuthRequest> request = Purchase(client_->CreateAuthRequest());
    // A payment item is a valid object of the framework but not a cheque line, so it can be put
    // into the collection and fails later, when the line is read.
    SI<IPaymentItem> stray = Take(client_->CreatePaymentItem());
    // Added behind the cheque's good line, so the builder has already made something by the time
    // it meets this one.
    request->GetCheque()->Add(stray.Get());
    SI<IAuthResponse> response = Take(client_->CreateAuthResponse());
    // The validator already refuses it; the batch road, which validates
    // nothing, meets it in the builder.
    EXPECT_EQ(client_->AuthPoints(request.Get(), response.Get()), -584);
    IQueryInfo* items[] = {SI<IQueryInfo>(request.Get()).Get()};
    // Another code than the validator's -584: the exception is caught on the way out and turned
    // into a result.
    EXPECT_EQ(SI<IMorvaneBatchLoad>(client_.Get())->BatchLoad(items, 1), -401);
    // Neither road may have sent anything, the half-built packet included.
    EXPECT_TRUE(centre_.Calls().empty());
}

TEST_F(ClientOperations, FindReturnsTheFirstExactMatch)
{
    // One list holds payment items and extensions together, so each search must pass over objects
    // of other kinds as well as values that differ.
    SI<ulmarsh::IObjectCollection> items = Take(client_->CreateCollection());
    SI<IPaymentItem> card = Take(client_->CreatePaymentItem());
    card->SetPayMeans("CARD");
    SI<IExtension> critical = Take(client_->CreateExtension());
    critical->SetType("x");
    // Two extensions share the type "x" and differ in this flag, with the critical one first in
    // the list.
    critical->SetCritical(true);
    SI<IExtension> plain = Take(client_->CreateExtension());
    plain->SetType("x");
    items->Add(card.Get());
    items->Add(critical.Get());
    items->Add(plain.Get());
    // The whole value must match: "C" begins "CARD" but finds nothing.
    EXPECT_EQ(client_->FindPaymentItem(items.Get(), "C"), nullptr);
    EXPECT_EQ(client_->FindPaymentItem(items.Get(), "CARD"), card.Get());
    // The critical extension comes first and has the same type, so finding the plain one shows
    // that the flag is compared too.
    EXPECT_EQ(client_->FindExtension(items.Get(), "x", false), plain.Get());
    EXPECT_EQ(client_->FindExtension(items.Get(), "x", true), critical.Get());
    // The list does hold something with the value "x", but it is an extension and not a formatted
    // card information item.
    EXPECT_EQ(client_->FindFmtCardInfoItem(items.Get(), "x"), nullptr);
    // A missing list gives no match, the same as a list without the item.
    EXPECT_EQ(client_->FindCardInfoItem(nullptr, "x", "", ""), nullptr);
}

// The test double: a stub answering some operations by name.
class RecordingStub : public ulmarsh::IStub
{
public:
    // The answer is what each accepted call returns; a value such as -1, which the centre was not
    // scripted to give, shows that the result came from the stub.
    explicit RecordingStub(std::vector<std::string> accepted, int answer = 0)
        : accepted_(std::move(accepted)), answer_(answer)
    {
    }
    // Compares whole names, so "GetInfo" does not accept "GetInfo_V1".
    bool Accepts(const char* name) override
    {
        return std::find(accepted_.begin(), accepted_.end(), name) != accepted_.end();
    }
    int Call(const char* name) override { return Record(name); }
    // Each overload adds its own ending to the name, so the record tells which one was chosen. The
    // overload without arguments adds none.
    int Call(const char* name, const char*, int, IAuthResponse*) override { return Record(name + std::string("/id")); }
    int Call(const char* name, ulmarsh::Interface*, IAuthResponse*) override
    {
        return Record(name + std::string("/any"));
    }
    int Call(const char* name, IInfoRequest*, IAuthResponse*) override { return Record(name + std::string("/info")); }
    // The flags go into the record as text, so a test can check the value passed on as well as the
    // overload.
    int Call(const char* name, IAuthRequest*, IAuthResponse*, int flags) override
    {
        return Record(name + std::string("/flags ") + std::to_string(flags));
    }

    // In order of arrival and not cleared between calls, so a test compares the whole history at
    // once.
    std::vector<std::string> calls;

private:
    // The single place where calls are noted and answered, shared by all the overloads.
    int Record(const std::string& call)
    {
        calls.push_back(call);
        return answer_;
    }
    std::vector<std::string> accepted_;
    int answer_;
};

TEST_F(ClientOperations, TheTestDoubleRoutesByOperationName)
{
    SI<IMorvane> tester = host.Create<IMorvane>("MorvaneTester");
    ASSERT_TRUE(tester.Get());
    Configure(tester.Get(), centre_, CertFile("client.p12"));
    tester->SetTerminal("T-1");
    tester->SetLocation("L-1");
    tester->SetPartnerID(77);
    ASSERT_EQ(tester->Init(), 0);
    // The hook is another interface of the tester, so setting a stub there changes what the same
    // object does with its operations.
    SI<ulmarsh::IObjectStub> hook(tester.Get());
    ASSERT_TRUE(hook.Get());

    RecordingStub info({"GetInfo"});
    // The tester is given the address of a local object, which must stay alive for as long as
    // calls are routed to it.
    hook->SetStub(&info);
    SI<IAuthResponse> response = Take(tester->CreateAuthResponse());
    SI<IInfoRequest> request = ForCard(tester->CreateInfoRequest());
    EXPECT_EQ(tester->GetInfo(kCard, 5, response.Get()), 0);
    // The cast picks the overload that takes any interface; the request's own type is used in the
    // GetInfo_V1 call below.
    EXPECT_EQ(tester->GetInfo(static_cast<ulmarsh::Interface*>(request.Get()), response.Get()), 0);
    EXPECT_EQ(tester->GetInfo_V1(request.Get(), response.Get()), 0);
    // All three forms are offered to the stub under the one name "GetInfo", GetInfo_V1 included,
    // and each must reach its own overload.
    EXPECT_EQ(info.calls, (std::vector<std::string>{"GetInfo/id", "GetInfo/any", "GetInfo/info"}));
    SI<IAuthRequest> purchase = Purchase(tester->CreateAuthRequest());
    // The stub does not accept this operation, so it goes on to the loopback centre as with the
    // ordinary client.
    EXPECT_EQ(tester->AuthPoints(purchase.Get(), response.Get()), 0);
    EXPECT_EQ(LastCall().operation, "authPoints");
    // Just the purchase was sent: the three information calls above were answered by the stub and
    // did not reach the centre.
    EXPECT_EQ(centre_.Calls().size(), 1u);

    // Here the stub must know the operation as "AuthPoints_V1", although the test calls
    // AuthPoints.
    RecordingStub points({"AuthPoints_V1", "Echo"}, -1);
    hook->SetStub(&points);
    // The same call that reached the centre a moment ago now returns the stub's -1.
    EXPECT_EQ(tester->AuthPoints(purchase.Get(), response.Get()), -1);
    EXPECT_EQ(tester->Echo(), -1);
    EXPECT_EQ(points.calls, (std::vector<std::string>{"AuthPoints_V1/flags 0", "Echo"}));
    // Still the one call from before, so an operation the stub accepts is not sent as well.
    EXPECT_EQ(centre_.Calls().size(), 1u);

    // Without a stub the operations go to the centre again, so Echo returns 0 instead of -1.
    hook->SetStub(nullptr);
    EXPECT_EQ(tester->Echo(), 0);
    EXPECT_EQ(LastCall().operation, "echo");

    // Only the online operations are the stub's: UnInit stays the client's.
    RecordingStub uninit({"UnInit"}, -1);
    // This stub accepts the name "UnInit" and would answer -1, so the 0 and the empty record below
    // show that it was not asked to run it.
    hook->SetStub(&uninit);
    EXPECT_EQ(tester->UnInit(), 0);
    EXPECT_TRUE(uninit.calls.empty());
}

}  // namespace
}  // namespace qor_test
