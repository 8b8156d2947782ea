// The client object's online operations against the loopback centre: every
// SOAP operation on the one road, the other entry points, the answers read
// into the response objects and the masked request dumps.

#include "ClientOperationsKit.h"
#include "auth_deals_request_interface.h"
#include "auth_response_interface.h"
#include "card_info_item_interface.h"
#include "cardholder_info_item_interface.h"
#include "cardholder_request_interface.h"
#include "deal_interface.h"
#include "deal_type_interface.h"
#include "direct_request_interface.h"
#include "event_item_interface.h"
#include "info_deals_response_interface.h"
#include "info_request_interface.h"
#include "issue_deal_request_interface.h"
#include "issue_deal_response_interface.h"
#include "link_request_interface.h"
#include "acc_statement_item_interface.h"
#include "morvane_batch_load_interface.h"
#include "query_info_interface.h"
#include "refund_request_interface.h"
#include "refund_response_interface.h"
#include "replace_request_interface.h"
#include "token_response_interface.h"
#include "support/TestSecrets.h"

#include <functional>

namespace qor_test {
namespace {

using namespace loyalty;
using ulmarsh::SI;

// Shared by the rows whose answer has its fields at top level. ExpectAuthAnswer reads pcId back as
// transaction ID 9001 and chequeMessage as the text, so the two must change together. The refund
// and deals answers repeat the same fields inside authRes and go through the same check.
const char* const kAuthAnswer = "<pcId>9001</pcId><chequeMessage>Спасибо</chequeMessage>";

// Operation, its request through the client's Create operations, what the
// centre must have received, the scripted answer and what the response
// must hold afterwards.
struct OperationRow
{
    const char* soapOperation;
    // When set, the log must hold at least one dump under this name, while the response dump must
    // appear exactly once.
    const char* requestDump;   // NULL: none
    const char* responseDump;  // NULL: none
    // Becomes CentreReply::content. Rows that leave it empty have no response object to fill.
    std::string content;
    // Runs the operation; response: where the row keeps its response object.
    std::function<int(ClientOperations&, SI<ulmarsh::Interface>& response)> run;
    std::function<void(const CentreRequest&)> checkRequest;
    // Gets whatever run left in its slot, which is null for the rows that ignore the slot, so
    // their check is an empty lambda.
    std::function<void(ulmarsh::Interface* response)> checkResponse;
};

// Accepts any object that can be asked for IAuthResponse: the response itself or the nested one
// from GetAuthResp. The ASSERT returns from this helper only, so a caller carries on with its own
// checks after a failure here.
void ExpectAuthAnswer(ulmarsh::Interface* response)
{
    SI<IAuthResponse> answer(response);
    ASSERT_TRUE(answer.Get());
    // None of the scripted texts contains a status, so this zero does not come from the row's
    // content.
    EXPECT_EQ(answer->GetStatus(), 0);
    EXPECT_EQ(answer->GetTransactionID(), 9001);
    EXPECT_STREQ(answer->GetChequeMessage(), "Спасибо");
}

// Holds for any row whose request was filled by the kit's Purchase. The expected values are
// Purchase's, so changing them there breaks the rows of authPoints, activate, authGift and
// getAuthToken together.
void ExpectPurchase(const CentreRequest& request)
{
    const auto* sent = std::get<const qc::ns1__AuthRequestData*>(request);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->amount, 1500);
    EXPECT_STREQ(sent->currency, "643");
    // Pointer and element count are both checked before item[0] is read, because gSOAP passes an
    // array as a pointer plus __sizeitem.
    ASSERT_TRUE(sent->payment && sent->payment->__sizeitem == 1);
    EXPECT_STREQ(sent->payment->item[0]->payMeans, "C");
    ASSERT_TRUE(sent->cheque && sent->cheque->__sizeitem == 1);
    EXPECT_STREQ(sent->cheque->item[0]->product, "P1");
}


// Puts one new response object in two places: the typed pointer returned for the call, and the
// caller's slot under its base interface. The slot keeps the object alive after the run lambda's
// local pointers are gone, which is what lets checkResponse read it later.
template <class Response>
SI<Response> Hold(SI<ulmarsh::Interface>& slot, Response* created)
{
    SI<Response> response;
    response.Attach(created);
    slot = SI<ulmarsh::Interface>(response.Get());
    return response;
}

// Builds a new table on each call, with one row per SOAP operation. Both tests that walk it depend
// on a row creating its own request and response inside run, since the second test runs each row
// five times against one client.
std::vector<OperationRow> OperationRows()
{
    // The three operations built with this share a signature and differ only in name, dump names
    // and the method called, which is passed as a member pointer. It is captured by value because
    // the row outlives this lambda's parameters.
    auto authRow = [](const char* operation, const char* requestDump, const char* responseDump,
                      int (IMorvane::*call)(IAuthRequest*, IAuthResponse*)) {
        return OperationRow{operation,
                            requestDump,
                            responseDump,
                            kAuthAnswer,
                            [call](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
                                SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
                                SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
                                return (kit.Client()->*call)(request.Get(), response.Get());
                            },
                            ExpectPurchase,
                            ExpectAuthAnswer};
    };
    return {
        authRow("authPoints", "AuthRequest", "AuthResponse", &IMorvane::AuthPoints),
        authRow("activate", "ActivateRequest", "ActivateResponse", &IMorvane::Activate),
        authRow("authGift", "AuthGiftRequest", "AuthGiftResponse", &IMorvane::AuthGift),
        {"getInfo", "GetInfoRequest", "GetInfoResponse", kAuthAnswer,
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             // The request goes in as a plain Interface pointer. The other form of GetInfo, taking
             // an identifier and its type, has a test of its own below.
             SI<ITransaction> request = kit.ForCard(kit.Client()->CreateTransaction());
             SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
             return kit.Client()->GetInfo(static_cast<ulmarsh::Interface*>(request.Get()), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__TransactionData*>(request);
             ASSERT_TRUE(sent);
             // The gSOAP selector says which union member was filled, and its number matches the
             // client identifier type: 5 goes with pan here, 4 with barCode in the linkCard row.
             EXPECT_EQ(sent->__union_TransactionData, 5);
             EXPECT_EQ(Slot(sent->union_TransactionData.pan), ClientOperations::kCard);
         },
         ExpectAuthAnswer},
        {"getInfo2", "GetInfoRequest", "GetInfoResponse", kAuthAnswer,
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<IInfoRequest> request = kit.ForCard(kit.Client()->CreateInfoRequest());
             // The flag is set as the number 1 and arrives as the text "1". The limit of 25
             // travels in a nested structure whose pointers must be checked before the value is
             // read.
             request->SetGetAccStatement(1);
             request->GetAccStatementParams()->SetCountLimit(25);
             SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
             return kit.Client()->GetInfo_V1(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__InfoRequestData*>(request);
             ASSERT_TRUE(sent);
             EXPECT_EQ(Slot(sent->getAccStatement), "1");
             ASSERT_TRUE(sent->accStatementParams && sent->accStatementParams->countLimit);
             EXPECT_EQ(*sent->accStatementParams->countLimit, 25);
             // The cardholder flag was never set on this request, so nothing is sent for it. The
             // setCardholder row differs: its unset flags arrive as "0".
             EXPECT_FALSE(sent->getCardholder);
         },
         ExpectAuthAnswer},
        {"linkCard", "LinkCardRequest", "LinkCardResponse", kAuthAnswer,
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<ILinkRequest> request = kit.ForCard(kit.Client()->CreateLinkRequest());
             request->SetLinkID("2000999988887777");
             // Type 4 makes the link identifier travel as barCode, so the centre must see selector
             // 4 with the number unchanged.
             request->SetLinkIDType(4);
             SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
             return kit.Client()->LinkCard(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__LinkRequestData*>(request);
             ASSERT_TRUE(sent);
             EXPECT_EQ(sent->__union_LinkRequestData, 4);
             EXPECT_EQ(Slot(sent->union_LinkRequestData.barCode), "2000999988887777");
         },
         ExpectAuthAnswer},
        {"replaceCard", "ReplaceCardRequest", "ReplaceCardResponse", kAuthAnswer,
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<IReplaceRequest> request = kit.ForCard(kit.Client()->CreateReplaceRequest());
             // The old card takes the place the link identifier has in linkCard: both operations
             // send LinkRequestData, and type 5 puts the number into pan.
             request->SetOldClientID(test_support::kRetiredCardNumber);
             request->SetOldClientIDType(5);
             SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
             return kit.Client()->ReplaceCard(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__LinkRequestData*>(request);
             ASSERT_TRUE(sent);
             EXPECT_EQ(sent->__union_LinkRequestData, 5);
             EXPECT_EQ(Slot(sent->union_LinkRequestData.pan), test_support::kRetiredCardNumber);
         },
         ExpectAuthAnswer},
        {"reverse", "ReverseRequest", nullptr, "",
         [](ClientOperations& kit, SI<ulmarsh::Interface>&) {
             SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
             // The ID is set through the request's ITransaction interface and must reach the
             // centre as given, not replaced by a generated one. Although the request is a
             // purchase, it arrives as plain TransactionData. There is no response object, so the
             // slot stays empty.
             SI<ITransaction>(request.Get())->SetID("ORIGINAL1");
             return kit.Client()->Reverse(request.Get(), 0);
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__TransactionData*>(request);
             ASSERT_TRUE(sent);
             EXPECT_STREQ(sent->id, "ORIGINAL1");
         },
         [](ulmarsh::Interface*) {}},
        {"refund", "RefundRequest", "RefundResponse",
         "<authRes><pcId>9001</pcId><chequeMessage>Спасибо</chequeMessage></authRes>"
         "<payment><item><payMeans>C</payMeans><amount>700</amount></item></payment>",
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<IRefundRequest> request = kit.Purchase(kit.Client()->CreateRefundRequest());
             request->SetOrigID("ORIGINAL1");
             // The original terminal, location and partner differ on purpose-sized values from the
             // client's own T-1, L-1 and 77, so a mix-up between the two sets would show in the
             // checks.
             request->SetOrigTerminal("T0");
             request->SetOrigLocation("L0");
             request->SetOrigPartnerID(76);
             SI<IRefundResponse> response = Hold(slot, kit.Client()->CreateRefundResponse());
             return kit.Client()->Refund(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__RefundRequestData*>(request);
             ASSERT_TRUE(sent);
             EXPECT_STREQ(sent->origId, "ORIGINAL1");
             EXPECT_EQ(Slot(sent->origTerminal), "T0");
             EXPECT_EQ(Slot(sent->origLocation), "L0");
             // The original partner is a pointer in the sent structure, so its presence is checked
             // before its value.
             ASSERT_TRUE(sent->origPartnerId);
             EXPECT_EQ(*sent->origPartnerId, 76);
             EXPECT_EQ(sent->amount, 1500);
         },
         [](ulmarsh::Interface* response) {
             // The refund response itself answers as IAuthResponse, although the fields came
             // nested in authRes. The deals responses hand out a separate object through
             // GetAuthResp instead.
             ExpectAuthAnswer(response);
             SI<IRefundResponse> refund(response);
             ASSERT_EQ(refund->GetPayment()->GetCount(), 1);
             SI<IPaymentItem> item(refund->GetPayment()->GetAt(0));
             EXPECT_STREQ(item->GetPayMeans(), "C");
             // The answer says 700 while the request asked for 1500, so this amount can only have
             // been read from the answer.
             EXPECT_EQ(item->GetAmount(), 700);
         }},
        {"getInfoDeals", "GetInfoDealsRequest", "GetInfoDealsResponse",
         "<authRes><pcId>9001</pcId><chequeMessage>Спасибо</chequeMessage></authRes>"
         "<deals><item><id>31</id><typeId>4</typeId></item></deals>",
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<ITransaction> request = kit.ForCard(kit.Client()->CreateTransaction());
             SI<IInfoDealsResponse> response = Hold(slot, kit.Client()->CreateInfoDealsResponse());
             return kit.Client()->GetInfoDeals(static_cast<ulmarsh::Interface*>(request.Get()), response.Get());
         },
         [](const CentreRequest& request) { ASSERT_TRUE(std::get<const qc::ns1__TransactionData*>(request)); },
         [](ulmarsh::Interface* response) {
             SI<IInfoDealsResponse> deals(response);
             // Passes the nested authorisation object, not the deals response itself, to the
             // shared check.
             ExpectAuthAnswer(deals->GetAuthResp());
             ASSERT_EQ(deals->GetDeals()->GetCount(), 1);
             SI<IDeal> deal(deals->GetDeals()->GetAt(0));
             EXPECT_EQ(deal->GetID(), 31);
             EXPECT_EQ(deal->GetTypeId(), 4);
         }},
        {"authDeals", "AuthDealsRequest", "AuthDealsResponse", kAuthAnswer,
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<IAuthDealsRequest> request = kit.ForCard(kit.Client()->CreateAuthDealsRequest());
             SI<IDeal> deal = kit.Take(kit.Client()->CreateDeal());
             deal->SetID(31);
             // The type is set here but must not be sent: the request check below expects deal 31
             // with no typeId.
             deal->SetTypeId(4);
             request->GetDeals()->Add(deal.Get());
             SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
             return kit.Client()->AuthDeals(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__AuthDealsRequestData*>(request);
             ASSERT_TRUE(sent && sent->deals && sent->deals->__sizeitem == 1);
             EXPECT_EQ(sent->deals->item[0]->id, 31);
             EXPECT_FALSE(sent->deals->item[0]->typeId);
         },
         ExpectAuthAnswer},
        {"directPoints", "DirectPointsRequest", "DirectPointsResponse", kAuthAnswer,
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<IDirectRequest> request = kit.ForCard(kit.Client()->CreateDirectRequest());
             // A negative amount must keep its sign on the way, so the centre has to receive -250.
             request->SetAmount(-250);
             request->SetPromoID(12);
             SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
             return kit.Client()->DirectPoints(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__DirectRequestData*>(request);
             ASSERT_TRUE(sent && sent->promoId);
             EXPECT_EQ(sent->amount, -250);
             EXPECT_EQ(*sent->promoId, 12);
         },
         ExpectAuthAnswer},
        {"issueDeal", "IssueDealRequest", "IssueDealResponse",
         "<authRes><pcId>9001</pcId><chequeMessage>Спасибо</chequeMessage></authRes><deal><id>55</id></deal>",
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<IIssueDealRequest> request = kit.ForCard(kit.Client()->CreateIssueDealRequest());
             // The type is given as text and sent as a number: "42" must arrive as 42.
             request->GetDeal()->SetTypeId("42");
             request->GetDeal()->SetEndDate("20301231235959");
             SI<IIssueDealResponse> response = Hold(slot, kit.Client()->CreateIssueDealResponse());
             return kit.Client()->IssueDeal(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__IssueDealRequestData*>(request);
             ASSERT_TRUE(sent && sent->deal);
             EXPECT_EQ(sent->deal->typeId, 42);
             // Only the end date was set, so the start date must be left out of the request.
             EXPECT_FALSE(sent->deal->startDate);
             EXPECT_EQ(Slot(sent->deal->endDate), "20301231235959");
         },
         [](ulmarsh::Interface* response) {
             SI<IIssueDealResponse> issued(response);
             ExpectAuthAnswer(issued->GetAuthResp());
             // Stops here if the answer's deal was not read, since the next line goes through the
             // pointer.
             ASSERT_TRUE(issued->GetDeal());
             EXPECT_EQ(issued->GetDeal()->GetID(), 55);
         }},
        {"setCardholder", "SetCardholderRequest", "SetCardholderResponse", kAuthAnswer,
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<ICardholderRequest> request = kit.ForCard(kit.Client()->CreateCardholderRequest());
             SI<ICardholderInfoItem> item = kit.Take(kit.Client()->CreateCardholderInfoItem());
             item->SetName("email");
             item->SetValue("a@b.c");
             request->GetCardholderInfo()->Add(item.Get());
             SI<IAuthResponse> response = Hold(slot, kit.Client()->CreateAuthResponse());
             return kit.Client()->SetCardholder(request.Get(), response.Get());
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__CardholderRequestData*>(request);
             ASSERT_TRUE(sent);
             // Selector 1 means the cardholderInfo member is in use. This is an ASSERT because the
             // next lines follow that member's pointers, which would be meaningless under another
             // selector.
             ASSERT_EQ(sent->__union_CardholderRequestData, 1);
             ASSERT_EQ(sent->union_CardholderRequestData.cardholderInfo->__sizeitem, 1);
             EXPECT_STREQ(sent->union_CardholderRequestData.cardholderInfo->item[0]->value, "a@b.c");
             // Neither flag is set by this row, yet both are sent, with the text "0".
             EXPECT_EQ(Slot(sent->getAccStatement), "0");
             EXPECT_EQ(Slot(sent->getCardholder), "0");
         },
         ExpectAuthAnswer},
        {"getAuthToken", "GetAuthTokenRequest", "GetAuthTokenResponse", "<validThrough>20301231</validThrough>",
         [](ClientOperations& kit, SI<ulmarsh::Interface>& slot) {
             SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
             SI<ITokenResponse> response = Hold(slot, kit.Client()->CreateTokenResponse());
             return kit.Client()->GetAuthToken(request.Get(), response.Get());
         },
         ExpectPurchase,
         [](ulmarsh::Interface* response) {
             EXPECT_STREQ(SI<ITokenResponse>(response)->GetValidThrough(), "20301231");
             // The scripted content holds only validThrough, so the description "OK" comes from
             // elsewhere in the reply.
             EXPECT_STREQ(SI<ITokenResponse>(response)->GetStatusDesc(), "OK");
         }},
        {"batchLoad", "BatchOperation", nullptr, "",
         [](ClientOperations& kit, SI<ulmarsh::Interface>&) {
             SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
             // The array holds a bare pointer and the temporary SI ends with this statement, so
             // request has to stay in scope until BatchLoad returns.
             IQueryInfo* items[] = {SI<IQueryInfo>(request.Get()).Get()};
             // Batch loading is a separate interface of the same client object, obtained by
             // converting the client pointer. The second argument is the number of items in the
             // array.
             return SI<IMorvaneBatchLoad>(kit.Client())->BatchLoad(items, 1);
         },
         [](const CentreRequest& request) {
             const auto* sent = std::get<const qc::ns1__BatchRequestData*>(request);
             ASSERT_TRUE(sent && sent->sequence);
             EXPECT_EQ(sent->sequence->__sizeitem, 1);
         },
         [](ulmarsh::Interface*) {}},
        {"echo", nullptr, nullptr, "",
         [](ClientOperations& kit, SI<ulmarsh::Interface>&) { return kit.Client()->Echo(); },
         [](const CentreRequest& request) {
             // Echo carries a plain string, not a transaction structure, and the text must match
             // to the character.
             EXPECT_EQ(std::get<std::string>(request), "Helo! what about VI-Divovaz ?");
         },
         [](ulmarsh::Interface*) {}},
    };
}

TEST_F(ClientOperations, EverySoapOperationSendsItsRequestAndReadsItsAnswer)
{
    const std::vector<OperationRow> rows = OperationRows();
    // An operation added to the centre without a row here stops the test before any call is made.
    ASSERT_EQ(rows.size(), TestCentre::Operations().size());
    for (const OperationRow& row : rows) {
        SCOPED_TRACE(row.soapOperation);
        // Calls and log are cleared for each row, because the single-call check and the dump
        // counts below must see this row's exchange alone.
        centre_.ClearCalls();
        log.Clear();
        CentreReply reply;
        reply.content = row.content;
        ASSERT_TRUE(centre_.Script(row.soapOperation, reply));
        SI<ulmarsh::Interface> response;
        EXPECT_EQ(row.run(*this, response), 0) << log.All();
        // Exactly one exchange per operation, so LastCall below can only be the one just made.
        ASSERT_EQ(centre_.Calls().size(), 1u);
        const CentreCall call = LastCall();
        EXPECT_EQ(call.operation, row.soapOperation);
        // The action is the operation name behind a fixed prefix, for example "urn:#echo".
        EXPECT_EQ(call.soapAction, std::string("urn:#") + row.soapOperation);
        // Requests without transaction data skip this block. None of the row lambdas sets these
        // fields, except the ID in the reverse row, so they show what the client and the kit fill
        // in.
        if (const qc::ns1__TransactionData* transaction = TransactionOf(call.request)) {
            EXPECT_STREQ(transaction->terminal, "T-1");
            EXPECT_STREQ(transaction->location, "L-1");
            EXPECT_EQ(transaction->partnerId, 77);
            // Fourteen characters is the length of a value such as 20301231235959.
            EXPECT_EQ(std::string(transaction->dateTime).size(), 14u);
            EXPECT_GT(std::string(transaction->id).size(), 0u);
        }
        row.checkRequest(call.request);
        row.checkResponse(response.Get());
        if (row.requestDump) {
            EXPECT_GE(Dumps(row.requestDump), 1) << log.All();
        }
        if (row.responseDump) {
            EXPECT_EQ(Dumps(row.responseDump), 1) << log.All();
        }
    }
}

// The client's kept-alive SOAP context frees each exchange's answer once it
// is read: after many calls of every operation, answered, refused with a
// fault or failed, it holds no allocation of an earlier call, and the
// answered calls share one connection.
TEST_F(ClientOperations, ManyCallsLeaveNothingInTheContextAndKeepTheConnection)
{
    // The object's SOAP context, the runtime's base of the client object.
    const auto* context = dynamic_cast<const struct soap*>(static_cast<ulmarsh::Interface*>(client_.Get()));
    ASSERT_NE(context, nullptr);
    const std::vector<OperationRow> rows = OperationRows();
    // Five rounds of every operation: fewer calls than the centre serves on
    // one connection (the runtime's 100).
    for (int round = 0; round < 5; ++round) {
        for (const OperationRow& row : rows) {
            SCOPED_TRACE(std::string(row.soapOperation) + " round " + std::to_string(round));
            CentreReply reply;
            reply.content = row.content;
            ASSERT_TRUE(centre_.Script(row.soapOperation, reply));
            SI<ulmarsh::Interface> response;
            ASSERT_EQ(row.run(*this, response), 0) << log.All();
            // In gSOAP alist tracks raw allocations and clist tracks class instances. Both are
            // checked while the response object is still held, so that object cannot be what keeps
            // them filled.
            ASSERT_EQ(context->alist, nullptr);
            ASSERT_EQ(context->clist, nullptr);
        }
        centre_.ClearCalls();
    }
    // The log is not cleared inside the loop, so this one message about a new socket covers all 85
    // calls.
    EXPECT_EQ(log.Count("Создан новый сокет"), 1) << log.All();

    // A fault's texts outlive the context's copy.
    CentreReply fault;
    fault.fault = CentreFault{"SOAP-ENV:Server", "Карта заблокирована", "<reason>blocked</reason>"};
    ASSERT_TRUE(centre_.Script("authPoints", fault));
    SI<IAuthResponse> response = Take(client_->CreateAuthResponse());
    // The fault surfaces as return code -507. The temporary request lives until the whole
    // expression ends, so its bare pointer stays valid during the call.
    EXPECT_EQ(client_->AuthPoints(Purchase(client_->CreateAuthRequest()).Get(), response.Get()), -507);
    // The text is the fault string followed by the detail in brackets, detail markup included. It
    // is read after the call has returned.
    EXPECT_STREQ(client_->GetLastErrorText(-507), "Карта заблокирована (<reason>blocked</reason>)");
    EXPECT_EQ(context->alist, nullptr);
    EXPECT_EQ(context->clist, nullptr);
}

// GetInfo by client identifier builds its own information request with the
// client's settings and sends getInfo, not getInfo2; the deals form alike.
TEST_F(ClientOperations, ClientIdentifierFormsSendTheirOwnTransaction)
{
    SI<IAuthResponse> response = Take(client_->CreateAuthResponse());
    EXPECT_EQ(client_->GetInfo(kCard, 5, response.Get()), 0) << log.All();
    SI<IInfoDealsResponse> deals = Take(client_->CreateInfoDealsResponse());
    EXPECT_EQ(client_->GetInfoDeals("2000999988887777", 4, deals.Get()), 0) << log.All();
    const std::vector<CentreCall> calls = centre_.Calls();
    // The count must be right before calls[0] and calls[1] are read. They are in the order sent:
    // getInfo first, then getInfoDeals.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "getInfo");
    EXPECT_EQ(calls[1].operation, "getInfoDeals");
    for (const CentreCall& call : calls) {
        const qc::ns1__TransactionData* sent = TransactionOf(call.request);
        ASSERT_TRUE(sent);
        EXPECT_STREQ(sent->terminal, "T-1");
        EXPECT_EQ(sent->partnerId, 77);
    }
    // Each identifier must land in the union member of its type: type 5 in pan, type 4 in barCode.
    EXPECT_EQ(Slot(TransactionOf(calls[0].request)->union_TransactionData.pan), kCard);
    EXPECT_EQ(Slot(TransactionOf(calls[1].request)->union_TransactionData.barCode), "2000999988887777");
}

// The logged request forms of card identifiers of every readable kind hide
// the number; the recorded request carries it whole.
TEST_F(ClientOperations, RequestDumpsHideTheCardNumber)
{
    struct Row
    {
        int type;
        const char* clientId;
        const char* secret;  // what must not reach the log
    };
    // For the two track types the secret is the card number contained in the track, for type 5 it
    // is the whole identifier, and for type 7 the entire card data must stay out of the log.
    const Row rows[] = {
        {1, test_support::kPurchaseTrack1, test_support::kPurchaseCardNumber},
        {3, test_support::kPurchaseTrack3, test_support::kPurchaseCardNumber},
        {5, test_support::kPurchaseCardNumber, test_support::kPurchaseCardNumber},
        {7, test_support::kPurchaseCardData, test_support::kPurchaseCardData},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        log.Clear();
        SI<ITransaction> request = ForCard(client_->CreateTransaction(), row.clientId, row.type);
        SI<IAuthResponse> response = Take(client_->CreateAuthResponse());
        // The result is not checked, because only what was logged matters here.
        client_->GetInfo(static_cast<ulmarsh::Interface*>(request.Get()), response.Get());
        // Shows that the dump was really written. Without it, the zero count on the next line
        // would also pass with an empty log.
        EXPECT_GE(Dumps("GetInfoRequest"), 1) << log.All();
        EXPECT_EQ(log.Count(row.secret), 0) << log.All();
    }
}

}  // namespace
}  // namespace qor_test
