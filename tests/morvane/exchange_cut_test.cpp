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

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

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

// A limit (negative: microseconds) that a whole TLS handshake, or a single
// wait of a trickle, stays well within on this machine as it is now: four
// times a whole echo with a centre, from one to five seconds. A busy machine
// (sanitizers, an emulator, other tests) can take longer than the usual
// half-second bound for the handshake alone, or starve the trickling peer
// for longer than a transfer's single wait: the bound would then cut the
// handshake, or the runtime's own time-out end the step, rather than the
// bound cutting the step that a case means it to cut.
int LimitPastAHandshake()
{
    TestCentre centre({CertFile("server.pem"), "", CertFile("ca.pem")});
    CTestClientHolder client;
    if (!centre.Start() || !Aim(*client, centre.Endpoint(), 10)) return -1000000;
    const auto start = std::chrono::steady_clock::now();
    client->Echo();
    const auto echo = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // At most five seconds: the exchange's bound, a connect and a transfer
    // limit, stays within the watchdog.
    return -static_cast<int>(std::clamp<std::chrono::microseconds::rep>(4 * echo.count(), 1000000, 5000000));
}

// A request the send step cannot finish within the exchange's bound (limit
// for the connect and for each transfer, so twice it): more than the buffers
// between the two hold (a few MiB on loopback) and twice what the trickling
// peer reads meanwhile (16 KiB every 10 ms).
size_t OutlastingRequest(int limit)
{
    const size_t boundInTensOfMs = 2 * static_cast<size_t>(-limit) / 10000 + 1;
    return 8 * 1024 * 1024 + 2 * 16 * 1024 * boundInTensOfMs;
}

// The bound cuts a TLS handshake that trickles, a request the peer reads a
// little at a time, an answer that trickles: each call fails with the code
// and the fault that the runtime gives its own time-out of that step (a
// silent peer's handshake ends in "Timeout" of SSL_connect, a late answer in
// the end of input), never as a TLS error. Where the bound is meant to cut a
// step after the handshake, it leaves the handshake time to finish, and each
// of the step's waits time to end.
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
    const int patient = LimitPastAHandshake();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TricklingPeer trickling(row.step, CertFile("server.pem"));
        ASSERT_NE(trickling.Port(), 0);
        CLogCapture log;
        CTestClientHolder client;
        ASSERT_TRUE(Aim(*client, trickling.Endpoint()));
        if (row.step != TricklingPeer::Step::Handshake)
            client->connect_timeout = client->send_timeout = client->recv_timeout = patient;
        std::string greeting(row.greeting ? row.greeting : OutlastingRequest(patient), 'x');
        const int result = Bounded(row.name, kWatchdog, [&] {
            ns1__echoResponse answer;
            return client->Call(&loyalty::SoapProxy::echo, &greeting[0], answer);
        });
        EXPECT_EQ(result, row.result);
        EXPECT_STREQ(client->GetLastErrorText(result), row.text);
        EXPECT_EQ(log.Count(kBoundPassed, ulmarsh::LOG_WAR), 1) << log.All();
        EXPECT_EQ(log.Count("SSL_ERROR"), 0) << log.All();
    }
}

}  // namespace
}  // namespace qor_test
