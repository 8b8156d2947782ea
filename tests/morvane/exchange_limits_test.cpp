// Every exchange of the client object ends within its connect limit plus its
// send/receive limit against a centre that misbehaves: one that accepts and
// never answers (the TLS handshake waits), one that answers a byte a second
// (each read is quick, the whole never ends). Limits of a second or two; a
// hang fails the case at its watchdog instead of stalling the run.

#include "ClientOperationsKit.h"
#include "ClientScenarios.h"
#include "SilentPeer.h"
#include "TricklingPeer.h"
#include "auth_response_interface.h"
#include "morvane_batch_load_interface.h"
#include "query_info_interface.h"

#include <chrono>
#include <functional>
#include <thread>

namespace qor_test {
namespace {

using namespace loyalty;
using namespace std::chrono_literals;
using ulmarsh::SI;

// Many times the limits below: reached only by a call that hangs.
constexpr auto kWatchdog = 30s;
constexpr int kConnectLimit = 1;
// Longer than the trickle's one-second gaps, so that no single read times
// out: only the bound of the whole exchange can end it.
constexpr int kSendRecvLimit = 2;

enum class Peer
{
    Silent,
    Trickling
};

struct Road
{
    const char* name;
    const char* operation;  // the centre's, for its trickled answer
    std::function<int(ClientOperations&)> call;
};

const Road kRoads[] = {
    {"Echo", "echo", [](ClientOperations& kit) { return kit.Client()->Echo(); }},
    {"AuthPoints", "authPoints",
     [](ClientOperations& kit) {
         SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
         SI<IAuthResponse> response = ClientOperations::Take(kit.Client()->CreateAuthResponse());
         return kit.Client()->AuthPoints(request.Get(), response.Get());
     }},
    {"BatchLoad", "batchLoad",
     [](ClientOperations& kit) {
         SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
         IQueryInfo* items[] = {SI<IQueryInfo>(request.Get()).Get()};
         return SI<IMorvaneBatchLoad>(kit.Client())->BatchLoad(items, 1);
     }},
    {"Reverse", "reverse",
     [](ClientOperations& kit) {
         SI<IAuthRequest> request = kit.Purchase(kit.Client()->CreateAuthRequest());
         SI<ITransaction>(request.Get())->SetID("ORIGINAL1");
         return kit.Client()->Reverse(request.Get(), 0);
     }},
};

void PrintTo(const Road& road, std::ostream* out)
{
    *out << road.name;
}

class ExchangeLimits : public ClientOperations, public ::testing::WithParamInterface<std::tuple<Road, Peer>>
{};

// The silent peer holds the TLS handshake: a connect failure, nothing sent.
// The trickling centre got the request: its answer is overdue.
TEST_P(ExchangeLimits, MisbehavingCentreCannotHoldAnExchange)
{
    const auto& [road, peer] = GetParam();
    SilentPeer silent;
    ASSERT_NE(silent.Port(), 0);
    CentreReply trickled;
    trickled.trickle = true;
    ASSERT_TRUE(centre_.Script(road.operation, trickled));
    Client()->SetConnectionString((peer == Peer::Silent ? silent.Endpoint() : centre_.Endpoint()).c_str());
    Client()->SetConnectTimeout(kConnectLimit);
    Client()->SetSendRecvTimeout(kSendRecvLimit);

    const int result = Bounded(road.name, kWatchdog, [this, call = road.call] { return call(*this); });
    // Only the answer trickles: what comes before it must end within the
    // limits, on a loaded machine too.
    if (peer == Peer::Trickling && result != -509 && centre_.Calls().empty()) {
        FAIL() << "the request never reached the centre: its TLS handshake or its sending outlasted the limits on "
                  "this machine ("
               << result << ")";
    }
    EXPECT_EQ(result, peer == Peer::Silent ? -481 : -509);
    if (peer == Peer::Trickling) {
        EXPECT_EQ(log.Count("Истек лимит времени обмена с ПЦ", ulmarsh::LOG_WAR), 1) << log.All();
    }

    // The client is not left cutting: the next exchange with the good
    // centre goes through.
    centre_.ClearScripts();
    Client()->SetConnectionString(centre_.Endpoint().c_str());
    EXPECT_EQ(Client()->Echo(), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, ExchangeLimits,
                         ::testing::Combine(::testing::ValuesIn(kRoads),
                                            ::testing::Values(Peer::Silent, Peer::Trickling)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Peer::Silent ? "Silent" : "Trickling");
                         });

// Another thread cuts a TLS handshake in progress, as the uploader's Stop
// does: the call ends at once, whatever its limits.
TEST_F(ClientOperations, DisablingConnectionsCutsAHandshakeInProgress)
{
    SilentPeer silent;
    ASSERT_NE(silent.Port(), 0);
    Client()->SetConnectionString(silent.Endpoint().c_str());
    Client()->SetConnectTimeout(600);
    Client()->SetSendRecvTimeout(600);
    std::thread cutter([&] {
        if (silent.WaitAccepted(1, kWatchdog)) Client()->DisableConnections();
    });
    EXPECT_EQ(Bounded("the cut handshake", kWatchdog, [this] { return Client()->Echo(); }), -582);
    cutter.join();
    EXPECT_EQ(Client()->EnableConnections(), 0);
}

// A TLS handshake that trickles is cut by the bound and reported as the
// runtime's own handshake time-out: the centre was not reached (a TLS error
// would read as its answer).
TEST_F(ClientOperations, AHandshakeCutByTheBoundIsATimeOut)
{
    TricklingPeer trickling(TricklingPeer::Step::Handshake, CertFile("server.pem"));
    ASSERT_NE(trickling.Port(), 0);
    Client()->SetConnectionString(trickling.Endpoint().c_str());
    Client()->SetConnectTimeout(-200000);  // microseconds: a bound of half a second
    Client()->SetSendRecvTimeout(-300000);
    EXPECT_EQ(Bounded("the trickled handshake", kWatchdog, [this] { return Client()->Echo(); }), -481);
    EXPECT_STREQ(Client()->GetLastErrorText(-481), "Timeout (SSL_connect() failed in tcp_connect())");
}

// TLS below 1.2 is refused by the client itself, whatever the system allows.
TEST_F(ClientObject, CentreOfferingAtMostTls11IsRefused)
{
    TestCentre outdated{{CertFile("server.pem"), "", CertFile("ca.pem")}};
    ASSERT_TRUE(outdated.Start(0, TestCentre::Tls::UpTo1_1)) << outdated.Error();
    Configure(client_.Get(), outdated, CertFile("client.p12"));
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_EQ(client_->Echo(), -479);
    EXPECT_TRUE(outdated.Calls().empty());
    client_->UnInit();
}

}  // namespace
}  // namespace qor_test
