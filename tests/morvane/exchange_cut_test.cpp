// An exchange cut short, by its bound or from another thread, wherever it
// is: looking the centre's name up (on a machine whose name server never
// answers, made for the test), in the TLS handshake, sending or receiving.
// The bound ends the call as the runtime's own time-out of that step would
// (the lookup's is the connect step's); a name looked up still names the
// centre in the handshake.

#include "ClientScenarios.h"
#include "TestCentre.h"
#include "TestClient.h"
#include "TricklingPeer.h"
#include "client_certificates.h"
#include "support/LogCapture.h"
#include "support/SilentResolver.h"

#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qor_test {
namespace {

using namespace std::chrono_literals;
using test_support::CLogCapture;
using test_support::CSilentNameServer;

// Generous: a lookup that waits for the silent name server (30 s) or a
// trickle without end hits it.
constexpr auto kWatchdog = 20s;
// The runtime's limits in microseconds (negative): a bound of half a second,
// each single wait (a trickle's gap is at most 50 ms) well within them, also
// on a loaded machine.
constexpr int kConnectLimit = -100000;
constexpr int kTransferLimit = -400000;

const char kLookupTimeOut[] = "Timeout (connect failed in tcp_connect())";
const char kHandshakeTimeOut[] = "Timeout (SSL_connect() failed in tcp_connect())";
const char kEndOfInput[] = "Unexpected end of file, no input, or timeout while receiving data";
const char kBoundPassed[] = "Истек лимит времени обмена с ПЦ";
// A name that only the name server could know.
const char kUnknownCentre[] = "https://centre.example:4433/axis/services/DORVOLoyaltyPCPoints_SoapPort";

// Points the client at endpoint with the limits above (or `limit` for each,
// in seconds) over TLS with the test client certificate; false when its TLS
// context cannot be set up.
bool Aim(CTestClient& client, const std::string& endpoint, int limit = 0)
{
    client.SetConnectionString(endpoint);
    client.connect_timeout = limit ? limit : kConnectLimit;
    client.send_timeout = limit ? limit : kTransferLimit;
    client.recv_timeout = limit ? limit : kTransferLimit;
    return loyalty::SetUpTlsContext(client, client, CertFile("client.pem"), "", CertFile("ca.pem")) == 0;
}

// For checks in a child process: empty when got is expected, else what differs.
template <class T>
std::string Unless(const char* what, const T& got, const T& expected)
{
    if (got == expected) return std::string();
    std::ostringstream text;
    text << what << ": " << got << ", expected " << expected << "\n";
    return text.str();
}

std::string Text(const char* text)
{
    return text ? text : "(null)";
}

class NameLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test_support::CanIsolateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    }
};

// The runtime would wait for the name server beyond any limit; the lookup
// ends with the exchange's bound, as a connect that times out.
TEST_F(NameLookup, EndsWithinTheExchangesBound)
{
    const std::string failed = test_support::WithSilentResolver("", [](CSilentNameServer& server) {
        CLogCapture log;
        CTestClientHolder client;
        if (!Aim(*client, kUnknownCentre)) return std::string("no TLS context");
        const int result = Bounded("the lookup", kWatchdog, [&] { return client->Echo(); });
        return Unless("result", result, -481) +
               Unless("text", Text(client->GetLastErrorText(-481)), std::string(kLookupTimeOut)) +
               Unless("bound passed", log.Count(kBoundPassed, ulmarsh::LOG_WAR), 1) +
               Unless("asked the name server", server.WaitQueries(1, kWatchdog), true);
    });
    EXPECT_EQ(failed, "");
}

// Another thread cuts the lookup while the name server holds it.
TEST_F(NameLookup, DisablingConnectionsCutsItAtOnce)
{
    const std::string failed = test_support::WithSilentResolver("", [](CSilentNameServer& server) {
        CTestClientHolder client;
        if (!Aim(*client, kUnknownCentre, 600)) return std::string("no TLS context");
        std::thread cutter([&] {
            if (server.WaitQueries(1, kWatchdog)) client->Hooks().DisableConnections();
        });
        const int result = Bounded("the cut lookup", kWatchdog, [&] { return client->Echo(); });
        cutter.join();
        return Unless("result", result, -582);
    });
    EXPECT_EQ(failed, "");
}

// A name found is connected to by its address, yet the certificate must
// name the name (this one names localhost and 127.0.0.1) and the handshake
// asks for the name. An address is not looked up: the silent name server
// cannot hold it.
TEST_F(NameLookup, TheNameStillNamesTheCentre)
{
    const std::string failed =
        test_support::WithSilentResolver("127.0.0.1 localhost\n127.0.0.1 elsewhere.test\n", [](CSilentNameServer&) {
            TestCentre centre({CertFile("server.pem"), "", CertFile("ca.pem")});
            if (!centre.Start()) return centre.Error();
            const struct
            {
                const char* host;
                int result;
            } rows[] = {{"localhost", 0}, {"elsewhere.test", -479}, {"127.0.0.1", 0}};
            std::string failed;
            for (const auto& row : rows) {
                CTestClientHolder client;
                if (!Aim(*client, "https://" + std::string(row.host) + ":" + std::to_string(centre.Port()) + "/", 5))
                    return std::string("no TLS context");
                const int result = Bounded(row.host, kWatchdog, [&] { return client->Echo(); });
                failed += Unless(row.host, result, row.result);
                if (result != 0 || client->ssl == nullptr) continue;
                failed += Unless("server name", Text(SSL_get_servername(client->ssl, TLSEXT_NAMETYPE_host_name)),
                                 std::string(row.host));
            }
            return failed;
        });
    EXPECT_EQ(failed, "");
}

// The runtime's own limits, in seconds, where the bound is to cut a step:
// past the watchdog, so that no single wait of the step ends it first,
// however long the machine keeps the trickling peer from its turn.
constexpr int kStepLimit = 60;
// The bound that cuts a step: far above any TLS handshake, which must be
// done before the bound cuts the step after it.
constexpr auto kBound = std::chrono::seconds(5);

// A request the send step cannot finish within kBound: more than the
// buffers between the two hold (a few MiB on loopback) and than what the
// trickling peer reads meanwhile (16 KiB every 10 ms at most).
size_t OutlastingRequest()
{
    const size_t boundInTensOfMs =
        static_cast<size_t>(std::chrono::duration_cast<std::chrono::milliseconds>(kBound).count() / 10 + 1);
    return 8 * 1024 * 1024 + 16 * 1024 * boundInTensOfMs;
}

// The bound cuts a TLS handshake that trickles, a request the peer reads a
// little at a time, an answer that trickles: steps that never end, with
// limits of their own that never pass first. Each call fails with the code
// and the fault that the runtime gives its own time-out of that step (a
// silent peer's handshake ends in "Timeout" of SSL_connect, a late answer in
// the end of input), never as a TLS error. Where the bound is meant to cut a
// step after the handshake, the handshake has long been done: no speed of
// the machine changes which step is cut. The three run at once.
TEST(ExchangeCut, ByTheBoundGivesTheTimeOutOfTheStepItCut)
{
    const struct
    {
        TricklingPeer::Step step;
        const char* name;
        size_t greeting;  // bytes; 0: more than the send can finish (OutlastingRequest)
        int result;
        const char* text;
    } rows[] = {
        {TricklingPeer::Step::Handshake, "handshake", 100, -481, kHandshakeTimeOut},
        {TricklingPeer::Step::Send, "send", 0, -509, kEndOfInput},
        {TricklingPeer::Step::Receive, "receive", 100, -509, kEndOfInput},
    };
    constexpr size_t kRows = sizeof rows / sizeof rows[0];
    struct Outcome
    {
        int result = 0;
        std::string text = "not run";
        bool handshaken = false;  // the peer's TLS handshake went through
    };
    Outcome outcomes[kRows];
    CLogCapture log;
    std::vector<std::thread> calls;
    for (size_t i = 0; i < kRows; ++i) {
        calls.emplace_back([&, i] {
            const auto& row = rows[i];
            TricklingPeer trickling(row.step, CertFile("server.pem"));
            CTestClientHolder client;
            if (trickling.Port() == 0 || !Aim(*client, trickling.Endpoint(), kStepLimit)) {
                outcomes[i].text = "no peer or no TLS context";
                return;
            }
            client->SetExchangeBound(kBound);
            std::string greeting(row.greeting ? row.greeting : OutlastingRequest(), 'x');
            outcomes[i].result = Bounded(row.name, kWatchdog, [&] {
                ns1__echoResponse answer;
                return client->Call(&loyalty::SoapProxy::echo, &greeting[0], answer);
            });
            outcomes[i].text = Text(client->GetLastErrorText(outcomes[i].result));
            outcomes[i].handshaken = trickling.Handshaken();
        });
    }
    for (std::thread& call : calls) call.join();
    for (size_t i = 0; i < kRows; ++i) {
        SCOPED_TRACE(rows[i].name);
        if (rows[i].step != TricklingPeer::Step::Handshake && outcomes[i].result == -481 && !outcomes[i].handshaken) {
            ADD_FAILURE() << "the TLS handshake itself outlasted the bound on this machine, so no later step was cut: "
                          << outcomes[i].text;
            continue;
        }
        EXPECT_EQ(outcomes[i].result, rows[i].result);
        EXPECT_EQ(outcomes[i].text, rows[i].text);
    }
    EXPECT_EQ(log.Count(kBoundPassed, ulmarsh::LOG_WAR), static_cast<int>(kRows)) << log.All();
    EXPECT_EQ(log.Count("SSL_ERROR"), 0) << log.All();
}

}  // namespace
}  // namespace qor_test
