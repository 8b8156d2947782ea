// Fuzz target of the centre's replies as the client reads them: byte 0
// chooses the SOAP operation (its value modulo the number of operations), the
// rest is what the centre sends back, HTTP header and all. The loyalty
// module's client object runs the operation's own call, with a valid request,
// and its SOAP context reads those bytes from a centre in this process (a
// socket pair, PairedCentre.h): the reply is parsed by the generated code in
// the client's UTF-8 mode and, when it parses, read into the loyalty response
// object and dumped, as every online operation does. What costs per process
// is done once: the framework, the client, and each operation's request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClientRequests.h"
#include "FuzzKit.h"
#include "PairedCentre.h"
#include "auth_deals_request_interface.h"
#include "auth_response_interface.h"
#include "cardholder_info_item_interface.h"
#include "cardholder_request_interface.h"
#include "deal_interface.h"
#include "direct_request_interface.h"
#include "info_deals_response_interface.h"
#include "info_request_interface.h"
#include "issue_deal_request_interface.h"
#include "issue_deal_response_interface.h"
#include "issued_deal_interface.h"
#include "link_request_interface.h"
#include "morvane_batch_load_interface.h"
#include "object_collection_interface.h"
#include "refund_request_interface.h"
#include "refund_response_interface.h"
#include "replace_request_interface.h"
#include "token_response_interface.h"

namespace {

using namespace loyalty;
using qor_test::ForCard;
using qor_test::Purchase;
using qor_test::Take;
using ulmarsh::SI;
using Request = SI<ulmarsh::Interface>;

// One SOAP operation: its request, made once for the process (none where
// the call takes none), and the client call that sends it. The response
// object is new for each input: a reply leaves what it does not hold as the
// response had it, and no input may read what another left.
struct Operation
{
    Request (*make)(IMorvane* client);
    int (*call)(IMorvane* client, ulmarsh::Interface* request);
};

Request None(IMorvane*)
{
    return Request();
}

// Each SOAP operation through the client call that sends it, in the order of
// the seeds' first byte (make_soap_seeds.sh).
const Operation kOperations[] = {
    // activate
    {[](IMorvane* c) -> Request { return Purchase(c, c->CreateAuthRequest()); },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->Activate(SI<IAuthRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // linkCard
    {[](IMorvane* c) -> Request {
         SI<ILinkRequest> request = ForCard(c->CreateLinkRequest());
         request->SetLinkID(test_support::kOtherCardNumber);
         request->SetLinkIDType(5);
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->LinkCard(SI<ILinkRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // replaceCard
    {[](IMorvane* c) -> Request {
         SI<IReplaceRequest> request = ForCard(c->CreateReplaceRequest());
         request->SetOldClientID(test_support::kRetiredCardNumber);
         request->SetOldClientIDType(5);
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->ReplaceCard(SI<IReplaceRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // getInfo
    {[](IMorvane* c) -> Request { return ForCard(c->CreateTransaction()); },
     [](IMorvane* c, ulmarsh::Interface* r) { return c->GetInfo(r, Take(c->CreateAuthResponse()).Get()); }},
    // getInfo2
    {[](IMorvane* c) -> Request { return ForCard(c->CreateInfoRequest()); },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->GetInfo_V1(SI<IInfoRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // authPoints
    {[](IMorvane* c) -> Request { return Purchase(c, c->CreateAuthRequest()); },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->AuthPoints(SI<IAuthRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // authGift
    {[](IMorvane* c) -> Request { return Purchase(c, c->CreateAuthRequest()); },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->AuthGift(SI<IAuthRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // reverse
    {[](IMorvane* c) -> Request {
         SI<IAuthRequest> request = Purchase(c, c->CreateAuthRequest());
         SI<ITransaction>(request.Get())->SetID("ORIGINAL1");
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) { return c->Reverse(r, 0); }},
    // batchLoad: an empty packet, the answer is the packet's status alone
    {None, [](IMorvane* c, ulmarsh::Interface*) { return SI<IMorvaneBatchLoad>(c)->BatchLoad(nullptr, 0); }},
    // refund
    {[](IMorvane* c) -> Request {
         SI<IRefundRequest> request = Purchase(c, c->CreateRefundRequest());
         request->SetOrigID("ORIGINAL1");
         request->SetOrigTerminal("T0");
         request->SetOrigLocation("L0");
         request->SetOrigPartnerID(76);
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->Refund(SI<IRefundRequest>(r).Get(), Take(c->CreateRefundResponse()).Get());
     }},
    // echo
    {None, [](IMorvane* c, ulmarsh::Interface*) { return c->Echo(); }},
    // getAuthToken
    {[](IMorvane* c) -> Request { return Purchase(c, c->CreateAuthRequest()); },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->GetAuthToken(SI<IAuthRequest>(r).Get(), Take(c->CreateTokenResponse()).Get());
     }},
    // directPoints
    {[](IMorvane* c) -> Request {
         SI<IDirectRequest> request = ForCard(c->CreateDirectRequest());
         request->SetAmount(-250);
         request->SetPromoID(12);
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->DirectPoints(SI<IDirectRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // setCardholder
    {[](IMorvane* c) -> Request {
         SI<ICardholderRequest> request = ForCard(c->CreateCardholderRequest());
         SI<ICardholderInfoItem> item = Take(c->CreateCardholderInfoItem());
         item->SetName("email");
         item->SetValue("a@b.c");
         request->GetCardholderInfo()->Add(item.Get());
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->SetCardholder(SI<ICardholderRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // getInfoDeals
    {[](IMorvane* c) -> Request { return ForCard(c->CreateTransaction()); },
     [](IMorvane* c, ulmarsh::Interface* r) { return c->GetInfoDeals(r, Take(c->CreateInfoDealsResponse()).Get()); }},
    // authDeals
    {[](IMorvane* c) -> Request {
         SI<IAuthDealsRequest> request = ForCard(c->CreateAuthDealsRequest());
         SI<IDeal> deal = Take(c->CreateDeal());
         deal->SetID(31);
         deal->SetTypeId(4);
         request->GetDeals()->Add(deal.Get());
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->AuthDeals(SI<IAuthDealsRequest>(r).Get(), Take(c->CreateAuthResponse()).Get());
     }},
    // issueDeal
    {[](IMorvane* c) -> Request {
         SI<IIssueDealRequest> request = ForCard(c->CreateIssueDealRequest());
         request->GetDeal()->SetTypeId("42");
         request->GetDeal()->SetEndDate("20301231235959");
         return request;
     },
     [](IMorvane* c, ulmarsh::Interface* r) {
         return c->IssueDeal(SI<IIssueDealRequest>(r).Get(), Take(c->CreateIssueDealResponse()).Get());
     }},
};

constexpr size_t kOperationCount = sizeof kOperations / sizeof kOperations[0];

// The client object's SOAP context: the runtime's base of the object.
struct soap& ContextOf(IMorvane* client)
{
    auto* context = dynamic_cast<struct soap*>(static_cast<ulmarsh::Interface*>(client));
    if (context == nullptr) std::abort();
    return *context;
}

// The client object answered by the centre in the process, and each
// operation's request; made once for the process.
struct Rig
{
    SI<IMorvane> client;
    fuzz::CPairedCentre centre;
    std::vector<Request> requests;

    Rig() : client(Ready(fuzz::Kit().Create<IMorvane>("BatchLoaderMorvane"))), centre(ContextOf(client.Get()))
    {
        for (const Operation& operation : kOperations) requests.push_back(operation.make(client.Get()));
    }

    // The client with the shop's identity and limits, initialised. The
    // endpoint is never connected: the centre takes over the open step.
    static SI<IMorvane> Ready(SI<IMorvane> client)
    {
        if (client.Get() == nullptr) std::abort();
        qor_test::Identify(client.Get());
        client->SetConnectionString("http://127.0.0.1:9/");
        client->SetConnectTimeout(5);
        client->SetSendRecvTimeout(5);
        if (client->Init() != 0) std::abort();
        return client;
    }
};

Rig& TheRig()
{
    // Left alive at exit, as the kit is.
    static Rig* const rig = new Rig();
    return *rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    Rig& rig = TheRig();
    rig.centre.Answer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    const size_t chosen = data[0] % kOperationCount;
    kOperations[chosen].call(rig.client.Get(), rig.requests[chosen].Get());
    return 0;
}
