// Fuzz target of the centre's replies as the client reads them: byte 0
// chooses the SOAP operation (its value modulo the number of operations), the
// rest is what the centre sends back, HTTP header and all. The loyalty
// module's client object runs the operation's own call, with a valid request,
// against a loopback peer that answers with those bytes: the reply is parsed
// by the generated code in the client's UTF-8 mode and, when it parses, read
// into the loyalty response object and dumped, as every online operation does.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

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
#include "token_response_interface.h"

namespace {

using namespace loyalty;
using qor_test::ForCard;
using qor_test::Purchase;
using qor_test::Take;
using ulmarsh::SI;

// A loopback peer in the centre's place: it reads each request it is sent
// (header and Content-Length body), answers with the bytes it was given and
// hangs up, so the client's next call connects anew.
class ReplyPeer {
public:
    ReplyPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    int Port() const { return port_; }

    // The answer to every later request.
    void Answer(std::string reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
    }

    // Waits until no connection is being answered: a call that reached the
    // peer has returned only after the answer began.
    void WaitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return !busy_; });
    }

private:
    void Serve() {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                busy_ = true;
                reply = reply_;
            }
            ReadRequest(connection);
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t n = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            close(connection);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                busy_ = false;
            }
            idle_.notify_all();
        }
    }

    // Reads the request's header and as much body as its Content-Length
    // says; 5 s of silence or the client's end cut it short.
    static void ReadRequest(int connection) {
        std::string request;
        size_t expected = std::string::npos;
        char buffer[4096];
        for (;;) {
            const size_t header = request.find("\r\n\r\n");
            if (header != std::string::npos && expected == std::string::npos) {
                const size_t field = request.find("Content-Length:");
                expected = header + 4 + (field < header ? std::strtoul(request.c_str() + field + 15, nullptr, 10) : 0);
            }
            if (expected != std::string::npos && request.size() >= expected) return;
            pollfd ready{connection, POLLIN, 0};
            if (poll(&ready, 1, 5000) <= 0) return;
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<size_t>(n));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable idle_;
    bool busy_ = false;
    std::string reply_;
};

// The client object pointed at the peer, initialised once for the process.
struct Rig {
    ReplyPeer peer;
    SI<IMorvane> client;

    Rig() : client(fuzz::Kit().Create<IMorvane>("BatchLoaderMorvane")) {
        if (client.Get() == nullptr) std::abort();
        qor_test::Identify(client.Get());
        client->SetConnectionString(("http://127.0.0.1:" + std::to_string(peer.Port()) + "/").c_str());
        client->SetConnectTimeout(5);
        client->SetSendRecvTimeout(5);
        if (client->Init() != 0) std::abort();
    }
};

Rig& TheRig() {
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Rig& rig = TheRig();
    rig.peer.Answer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    kOperations[data[0] % (sizeof kOperations / sizeof kOperations[0])](rig.client.Get());
    // The next input's call must find this connection closed, not half answered.
    rig.peer.WaitIdle();
    return 0;
}
