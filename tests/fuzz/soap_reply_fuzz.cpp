// Fuzz target of the centre's replies as the client reads them: byte 0
// chooses the SOAP operation (its value modulo the number of operations), the
// rest is what the centre sends back, HTTP header and all. The loyalty
// module's client object runs the operation's own call, with a valid request,
// against a loopback peer that answers with those bytes: the reply is parsed
// by the generated code in the client's UTF-8 mode and, when it parses, read
// into the loyalty response object and dumped, as every online operation does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ClientRequests.h"
#include "FuzzKit.h"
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
#include "support/ReplyPeer.h"
#include "token_response_interface.h"

namespace {

using namespace loyalty;
using qor_test::ForCard;
using qor_test::Purchase;
using qor_test::Take;
using ulmarsh::SI;

// The client object pointed at the peer, initialised once for the process.
struct Rig
{
    test_support::CReplyPeer peer;
    SI<IMorvane> client;

    Rig() : client(fuzz::Kit().Create<IMorvane>("BatchLoaderMorvane"))
    {
        if (client.Get() == nullptr) std::abort();
        qor_test::Identify(client.Get());
        client->SetConnectionString(peer.Endpoint().c_str());
        client->SetConnectTimeout(5);
        client->SetSendRecvTimeout(5);
        if (client->Init() != 0) std::abort();
    }
};

Rig& TheRig()
{
    // Left alive at exit, as the kit is.
    static Rig* const rig = new Rig();
    return *rig;
}

// Each SOAP operation through the client call that sends it, in the order of
// the seeds' first byte (make_soap_seeds.sh).
using Operation = int (*)(IMorvane*);
const Operation kOperations[] = {
    // activate
    [](IMorvane* c) {
        return c->Activate(Purchase(c, c->CreateAuthRequest()).Get(), Take(c->CreateAuthResponse()).Get());
    },
    // linkCard
    [](IMorvane* c) {
        SI<ILinkRequest> request = ForCard(c->CreateLinkRequest());
        request->SetLinkID(test_support::kOtherCardNumber);
        request->SetLinkIDType(5);
        return c->LinkCard(request.Get(), Take(c->CreateAuthResponse()).Get());
    },
    // replaceCard
    [](IMorvane* c) {
        SI<IReplaceRequest> request = ForCard(c->CreateReplaceRequest());
        request->SetOldClientID(test_support::kRetiredCardNumber);
        request->SetOldClientIDType(5);
        return c->ReplaceCard(request.Get(), Take(c->CreateAuthResponse()).Get());
    },
    // getInfo
    [](IMorvane* c) {
        SI<ITransaction> request = ForCard(c->CreateTransaction());
        return c->GetInfo(static_cast<ulmarsh::Interface*>(request.Get()), Take(c->CreateAuthResponse()).Get());
    },
    // getInfo2
    [](IMorvane* c) {
        return c->GetInfo_V1(ForCard(c->CreateInfoRequest()).Get(), Take(c->CreateAuthResponse()).Get());
    },
    // authPoints
    [](IMorvane* c) {
        return c->AuthPoints(Purchase(c, c->CreateAuthRequest()).Get(), Take(c->CreateAuthResponse()).Get());
    },
    // authGift
    [](IMorvane* c) {
        return c->AuthGift(Purchase(c, c->CreateAuthRequest()).Get(), Take(c->CreateAuthResponse()).Get());
    },
    // reverse
    [](IMorvane* c) {
        SI<IAuthRequest> request = Purchase(c, c->CreateAuthRequest());
        SI<ITransaction>(request.Get())->SetID("ORIGINAL1");
        return c->Reverse(request.Get(), 0);
    },
    // batchLoad: an empty packet, the answer is the packet's status alone
    [](IMorvane* c) { return SI<IMorvaneBatchLoad>(c)->BatchLoad(nullptr, 0); },
    // refund
    [](IMorvane* c) {
        SI<IRefundRequest> request = Purchase(c, c->CreateRefundRequest());
        request->SetOrigID("ORIGINAL1");
        request->SetOrigTerminal("T0");
        request->SetOrigLocation("L0");
        request->SetOrigPartnerID(76);
        return c->Refund(request.Get(), Take(c->CreateRefundResponse()).Get());
    },
    // echo
    [](IMorvane* c) { return c->Echo(); },
    // getAuthToken
    [](IMorvane* c) {
        return c->GetAuthToken(Purchase(c, c->CreateAuthRequest()).Get(), Take(c->CreateTokenResponse()).Get());
    },
    // directPoints
    [](IMorvane* c) {
        SI<IDirectRequest> request = ForCard(c->CreateDirectRequest());
        request->SetAmount(-250);
        request->SetPromoID(12);
        return c->DirectPoints(request.Get(), Take(c->CreateAuthResponse()).Get());
    },
    // setCardholder
    [](IMorvane* c) {
        SI<ICardholderRequest> request = ForCard(c->CreateCardholderRequest());
        SI<ICardholderInfoItem> item = Take(c->CreateCardholderInfoItem());
        item->SetName("email");
        item->SetValue("a@b.c");
        request->GetCardholderInfo()->Add(item.Get());
        return c->SetCardholder(request.Get(), Take(c->CreateAuthResponse()).Get());
    },
    // getInfoDeals
    [](IMorvane* c) {
        SI<ITransaction> request = ForCard(c->CreateTransaction());
        return c->GetInfoDeals(static_cast<ulmarsh::Interface*>(request.Get()),
                               Take(c->CreateInfoDealsResponse()).Get());
    },
    // authDeals
    [](IMorvane* c) {
        SI<IAuthDealsRequest> request = ForCard(c->CreateAuthDealsRequest());
        SI<IDeal> deal = Take(c->CreateDeal());
        deal->SetID(31);
        deal->SetTypeId(4);
        request->GetDeals()->Add(deal.Get());
        return c->AuthDeals(request.Get(), Take(c->CreateAuthResponse()).Get());
    },
    // issueDeal
    [](IMorvane* c) {
        SI<IIssueDealRequest> request = ForCard(c->CreateIssueDealRequest());
        request->GetDeal()->SetTypeId("42");
        request->GetDeal()->SetEndDate("20301231235959");
        return c->IssueDeal(request.Get(), Take(c->CreateIssueDealResponse()).Get());
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    Rig& rig = TheRig();
    rig.peer.Answer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    kOperations[data[0] % (sizeof kOperations / sizeof kOperations[0])](rig.client.Get());
    // The next input's call must find this connection closed, not half answered.
    rig.peer.WaitIdle();
    return 0;
}
