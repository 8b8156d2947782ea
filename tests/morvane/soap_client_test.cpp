// The SOAP client against the loopback test centre over mutual TLS: echo and
// light echo, refused peers, the codes of failures, connections cut from
// another thread, the SOAP log's masking, and SIGPIPE.

#include "ClientScenarios.h"
#include "ProxyRecorder.h"
#include "SampleTransaction.h"
#include "TestClient.h"
#include "TestCentre.h"
#include "SilentPeer.h"
#include "client_certificates.h"
#include "common/log_heard.h"
#include "support/LogCapture.h"
#include "support/ReplyPeer.h"
#include "support/TestSecrets.h"
#include "support/ThreadLocale.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qor_test {
namespace {

using test_support::CLogCapture;
using namespace std::chrono_literals;

// Points the client at the centre with a client certificate trusted there.
void Connect(CTestClient& client, const TestCentre& centre, const std::string& keyFile = CertFile("client.pem"),
             const std::string& caFile = CertFile("ca.pem"))
{
    client.SetConnectionString(centre.Endpoint());
    client.connect_timeout = 5;
    client.send_timeout = 5;
    client.recv_timeout = 5;
    ASSERT_EQ(loyalty::SetUpTlsContext(client, client, keyFile, "", caFile), 0);
}

class SoapClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(centre_.Start()) << centre_.Error();
        Connect(*client_, centre_);
    }

    std::vector<std::string> SoapLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& text : log_.TextsAt(ulmarsh::LOG_DBG))
            if (text.rfind("SOAP(", 0) == 0) lines.push_back(text);
        return lines;
    }

    CLogCapture log_;
    TestCentre centre_{{CertFile("server.pem"), "", CertFile("ca.pem")}};
    CTestClientHolder client_;
};

TEST_F(SoapClientTest, EchoAndLightEchoOverMutualTls)
{
    std::string body;
    EXPECT_EQ(client_->liteEcho(centre_.PingUrl(), body), 0);
    EXPECT_NE(body.find("OK"), std::string::npos) << body;
    EXPECT_EQ(centre_.PingCount(), 1);

    // An HTTP error status is an answer too: the centre is there.
    body = "kept";
    const std::string other = "https://127.0.0.1:" + std::to_string(centre_.Port()) + "/other.html";
    EXPECT_EQ(client_->liteEcho(other, body), 0);

    EXPECT_EQ(client_->Echo(), 0);
    const auto calls = centre_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "echo");
    EXPECT_EQ(std::get<std::string>(calls[0].request), "Helo! what about VI-Divovaz ?");
    EXPECT_STREQ(client_->GetFaultString(), "(null)");
    EXPECT_EQ(log_.Count("response: Helo! what about VI-Divovaz ?", ulmarsh::LOG_DBG), 1);
    EXPECT_GE(log_.Count("Создан новый сокет", ulmarsh::LOG_INF), 1) << log_.All();
}

// The runtime's fault for a refused connection is the C library's text, in
// the locale's character set: the host and the log read it in UTF-8, in the
// tool's KOI8-R locale and in a host's Windows-1251 one.
TEST_F(SoapClientTest, RefusedConnectionsReasonReadsInUtf8)
{
    // Bound and not listening: the system refuses every connection to it.
    const int refusing = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(refusing, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length), 0);
    client_->SetConnectionString("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/service");
    for (const char* name : {test_support::kToolLocale, test_support::kHostLocale}) {
        SCOPED_TRACE(name);
        const test_support::CThreadLocale locale(name);
        ASSERT_TRUE(locale.Made());
        log_.Clear();
        EXPECT_LT(client_->Echo(), 0);
        EXPECT_STREQ(client_->GetFaultString(), "В соединении отказано");
        EXPECT_EQ(log_.Count("soap_fault_string() = В соединении отказано [connect failed in tcp_connect()]",
                             ulmarsh::LOG_ERR),
                  1)
            << log_.All();
    }
    close(refusing);
}

// The TLS floor is the client's own, not the system's default security level.
TEST_F(SoapClientTest, ContextSpeaksNothingBelowTls12)
{
    EXPECT_EQ(SSL_CTX_get_min_proto_version(client_->ctx), TLS1_2_VERSION);
}

// The light echo ends within its limits against a centre that accepts and
// never answers (the handshake waits) and one whose page comes a byte a
// second (each read is quick, the whole is not). A hang ends the program at
// the watchdog rather than stalling the run.
TEST_F(SoapClientTest, LightEchoEndsWithinItsLimitsWhateverThePeer)
{
    client_->connect_timeout = 1;
    client_->send_timeout = 2;  // longer than the trickle's gaps
    client_->recv_timeout = 2;
    CentreReply trickled;
    trickled.trickle = true;
    centre_.ScriptPing(trickled);
    SilentPeer silent;
    ASSERT_NE(silent.Port(), 0);
    const struct
    {
        std::string url;
        int result;
    } rows[] = {{silent.PingUrl(), -481}, {centre_.PingUrl(), -509}};
    for (const auto& row : rows) {
        const int result = Bounded(row.url.c_str(), 30s, [this, url = row.url] {
            std::string body;
            return client_->liteEcho(url, body);
        });
        EXPECT_EQ(result, row.result) << row.url;
    }
}

// A new connection resumes the TLS session of the one before where the
// centre resumes sessions, in either version it may speak. The runtime
// keeps that one session itself: also where the centre never resumes and
// hands out new sessions at each handshake (TLS 1.3), the context's own
// cache does not grow with each new connection.
TEST(SoapClientTlsTest, NewConnectionsResumeTheLastSessionAndLeaveNoneBehind)
{
    constexpr int kCalls = 2;
    const struct
    {
        const char* name;
        TestCentre::Tls tls;
        bool resumes;
    } rows[] = {
        {"TLS 1.2, sessions resumed", TestCentre::Tls::V1_2, true},
        {"TLS 1.3, sessions resumed", TestCentre::Tls::V1_3, true},
        {"TLS 1.3, no resumption", TestCentre::Tls::V1_3, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestCentre centre({CertFile("server.pem"), "", CertFile("ca.pem")});
        if (row.resumes) centre.ResumeSessions();
        centre.CloseAfter(1);
        ASSERT_TRUE(centre.Start(0, row.tls)) << centre.Error();
        CTestClientHolder client;
        Connect(*client, centre);
        ASSERT_EQ(client->Echo(), 0);
        const long cached = SSL_CTX_sess_number(client->ctx);
        for (int i = 1; i < kCalls; ++i) ASSERT_EQ(client->Echo(), 0) << i;
        EXPECT_EQ(centre.Handshakes(), kCalls);
        EXPECT_EQ(centre.ResumedHandshakes(), row.resumes ? kCalls - 1 : 0);
        EXPECT_EQ(SSL_CTX_sess_number(client->ctx), cached);
    }
}

// Peers that must not talk: the centre refuses a client without an accepted
// certificate, the client refuses a centre its CA did not certify or that
// names another host.
TEST(SoapClientTlsTest, UntrustedPeersAreRefused)
{
    struct Row
    {
        const char* name;
        const char* serverFile;
        std::string keyFile;
        std::string caFile;
        int expected;
    };
    const Row rows[] = {
        {"server from another CA", "server.pem", CertFile("client.pem"), CertFile("other_ca.pem"), -479},
        {"server for another host", "other_host_server.pem", CertFile("client.pem"), CertFile("ca.pem"), -479},
        // TLS 1.3 shows the centre's refusal of the client only at the first
        // read, as the end of input.
        {"client certificate from another CA", "server.pem", CertFile("other_client.pem"), CertFile("ca.pem"), -509},
        {"no client certificate", "server.pem", "", CertFile("ca.pem"), -509},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestCentre centre({CertFile(row.serverFile), "", CertFile("ca.pem")});
        ASSERT_TRUE(centre.Start()) << centre.Error();
        CTestClientHolder client;
        Connect(*client, centre, row.keyFile, row.caFile);
        EXPECT_EQ(client->Echo(), row.expected);
        EXPECT_TRUE(centre.Calls().empty());
    }
}

// Each exchange's answer is freed once read: after many echoes and light
// echoes, answered or failed, the context holds no allocation of an earlier
// call, the echoes shared one connection, and the last fault's texts stay
// readable.
TEST_F(SoapClientTest, ExchangesLeaveNothingInTheContext)
{
    const auto holdsNothing = [this] { return client_->alist == nullptr && client_->clist == nullptr; };
    // Fewer calls than the centre serves on one connection (the runtime's 100).
    for (int i = 0; i < 90; ++i) {
        ASSERT_EQ(client_->Echo(), 0);
        ASSERT_TRUE(holdsNothing()) << i;
    }
    EXPECT_EQ(log_.Count("Создан новый сокет", ulmarsh::LOG_INF), 1) << log_.All();
    for (int i = 0; i < 20; ++i) {
        std::string body;
        ASSERT_EQ(client_->liteEcho(centre_.PingUrl(), body), 0);
        EXPECT_NE(body.find("OK"), std::string::npos) << body;
        ASSERT_TRUE(holdsNothing()) << i;
    }

    CentreReply fault;
    fault.fault = CentreFault{"SOAP-ENV:Server", "Карта заблокирована", "<reason>blocked</reason>"};
    ASSERT_TRUE(centre_.Script("echo", fault));
    EXPECT_EQ(client_->Echo(), -507);
    EXPECT_TRUE(holdsNothing());
    EXPECT_STREQ(client_->GetFaultString(), "Карта заблокирована");
    EXPECT_STREQ(client_->GetFaultDetail(), "<reason>blocked</reason>");
    EXPECT_TRUE(holdsNothing());
    centre_.ClearScripts();
    EXPECT_EQ(client_->Echo(), 0);
    EXPECT_STREQ(client_->GetFaultString(), "(null)");
}

TEST_F(SoapClientTest, FailuresGiveTheirCodesAndTexts)
{
    client_->recv_timeout = 1;
    ExpectFailureCodes(
        centre_, [this] { return client_->Echo(); }, [this](int code) { return client_->GetLastErrorText(code); });
    EXPECT_EQ(log_.Count("soap_fault_string() = Карта заблокирована [<reason>blocked</reason>]", ulmarsh::LOG_ERR), 1);
}

TEST_F(SoapClientTest, EmptyConnectionStringSendsNothing)
{
    client_->SetConnectionString("");
    std::string body;
    EXPECT_EQ(client_->Echo(), -583);
    EXPECT_EQ(client_->liteEcho(centre_.PingUrl(), body), -583);
    EXPECT_TRUE(centre_.Calls().empty());
    EXPECT_EQ(centre_.PingCount(), 0);
    EXPECT_EQ(log_.Count("Создан новый сокет"), 0);
}

TEST_F(SoapClientTest, DisablingConnectionsCutsARunningCallAndRefusesNewOnes)
{
    ExpectEchoCutByDisable(
        centre_, log_, [this] { return client_->Echo(); }, [this] { client_->Hooks().DisableConnections(); });
    EXPECT_NE(client_->GetLastErrorText(-582), nullptr);

    centre_.ClearScripts();
    log_.Clear();
    EXPECT_EQ(client_->Echo(), -582);
    EXPECT_EQ(log_.Count("будет удален - так как подключения запрещены", ulmarsh::LOG_INF), 1) << log_.All();
    EXPECT_EQ(log_.Count("Создан новый сокет"), 0);

    client_->Hooks().EnableConnections();
    EXPECT_EQ(log_.Count("TCP подключения разрешены", ulmarsh::LOG_INF), 1);
    EXPECT_EQ(client_->Echo(), 0);
    EXPECT_EQ(log_.Count("Создан новый сокет", ulmarsh::LOG_INF), 1);
}

TEST_F(SoapClientTest, SoapLogShowsTrafficWithoutCardNumbersOrTokens)
{
    ASSERT_EQ(client_->Init(), 0);
    char* pan = const_cast<char*>(test_support::kSoapCardNumber);
    ns1__TransactionData transaction = MakeTransaction(pan);
    char* token = const_cast<char*>("SECRETTOKEN");
    ns1__Authentication authentication;
    authentication.purchaseId = const_cast<char*>("P-1");
    authentication.token = &token;
    ns1__AuthRequestData request;
    request.transaction = &transaction;
    request.currency = const_cast<char*>("RUB");
    request.authentication = &authentication;
    ns1__authPointsResponse answer;
    EXPECT_EQ(client_->Call(&loyalty::SoapProxy::authPoints, &request, answer), 0);
    EXPECT_EQ(client_->UnInit(), 0);

    const auto lines = SoapLines();
    ASSERT_FALSE(lines.empty()) << log_.All();
    std::string sent;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos);
        if (line.rfind("SOAP(Send) ", 0) == 0) sent += line.substr(11);
    }
    EXPECT_NE(sent.find("<pan>400000******0002</pan>"), std::string::npos) << sent;
    EXPECT_NE(sent.find("<token>***********</token>"), std::string::npos) << sent;
    EXPECT_EQ(log_.Count(test_support::kSoapCardNumber), 0);
    EXPECT_EQ(log_.Count("SECRETTOKEN"), 0);
    EXPECT_GT(log_.Count("SOAP(Recv) HTTP/1.1 200 OK"), 0);
}

// While nobody hears the SOAP log nothing of the traffic is masked or
// written; switched on again on a kept-alive connection, the log starts
// with the next request, whole and masked.
TEST_F(SoapClientTest, SoapLogSwitchedOnStartsWithTheNextWholeRequest)
{
    ASSERT_EQ(client_->Init(), 0);
    char* pan = const_cast<char*>(test_support::kSoapCardNumber);
    ns1__TransactionData transaction = MakeTransaction(pan);
    ns1__AuthRequestData request;
    request.transaction = &transaction;
    request.currency = const_cast<char*>("RUB");
    const auto call = [&] {
        ns1__authPointsResponse answer;
        EXPECT_EQ(client_->Call(&loyalty::SoapProxy::authPoints, &request, answer), 0);
    };
    call();
    std::string soapLogger;
    for (const test_support::CLogLine& line : log_.Lines())
        if (line.text.rfind("SOAP(Send) ", 0) == 0) soapLogger = line.logger;
    ASSERT_FALSE(soapLogger.empty()) << log_.All();
    log4cplus::Logger logger = log4cplus::Logger::getInstance(soapLogger);
    logger.setLogLevel(ulmarsh::LOG_INF);
    LogConfigurationChanged();
    log_.Clear();
    call();
    EXPECT_TRUE(SoapLines().empty()) << log_.All();

    logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    LogConfigurationChanged();
    call();
    EXPECT_EQ(client_->UnInit(), 0);
    std::string sent, received;
    for (const std::string& line : SoapLines()) {
        if (line.rfind("SOAP(Send) ", 0) == 0) sent += line.substr(11);
        if (line.rfind("SOAP(Recv) ", 0) == 0) received += line.substr(11);
    }
    EXPECT_EQ(sent.rfind("POST ", 0), 0u) << sent;
    EXPECT_NE(sent.find("<pan>400000******0002</pan>"), std::string::npos) << sent;
    EXPECT_EQ(received.rfind("HTTP/1.1 200 OK", 0), 0u) << received;
    EXPECT_EQ(log_.Count(test_support::kSoapCardNumber), 0);
}

TEST_F(SoapClientTest, ProxyCredentialsNeverReachTheLog)
{
    ASSERT_EQ(client_->Init(), 0);
    ProxyRecorder proxy;
    client_->proxy_host = "127.0.0.1";
    client_->proxy_port = proxy.Port();
    client_->proxy_userid = "cashier";
    client_->proxy_passwd = test_support::kProxyUserPass;
    EXPECT_NE(client_->Echo(), 0);
    const std::string request = proxy.Request();
    const std::string credential = ProxyRecorder::BasicCredential("cashier", test_support::kProxyUserPass);
    EXPECT_NE(request.find("CONNECT 127.0.0.1:"), std::string::npos) << request;
    EXPECT_NE(request.find("Proxy-Authorization: Basic " + credential), std::string::npos) << request;
    EXPECT_GT(log_.Count("SOAP(Send) CONNECT"), 0) << log_.All();
    EXPECT_EQ(log_.Count(credential), 0);
    EXPECT_EQ(log_.Count(test_support::kProxyUserPass), 0);
    client_->UnInit();
}

// A second Init without UnInit, a call, and a release without UnInit leave
// no writer behind in the registry (ASan would see its use after release).
TEST_F(SoapClientTest, InitTwiceAndReleaseWithoutUnInitLeaveNoStaleWriter)
{
    ASSERT_EQ(client_->Init(), 0);
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_EQ(client_->Echo(), 0);
    client_.Release();

    CTestClientHolder next;
    Connect(*next, centre_);
    log_.Clear();
    EXPECT_EQ(next->Echo(), 0);
    EXPECT_TRUE(SoapLines().empty());  // not registered: no writer, old or new
    ASSERT_EQ(next->Init(), 0);
    EXPECT_EQ(next->Echo(), 0);
    EXPECT_FALSE(SoapLines().empty());
    next->UnInit();
}

// A reply whose first line reads as an HTTP GET request is an HTTP method
// error for the client, which serves no GET (the runtime hands such a "reply"
// to the HTTP GET plugin's handler).
TEST(SoapClientReplyTest, AReplyThatReadsAsAGetRequestIsAnHttpError)
{
    test_support::CReplyPeer peer;
    peer.Answer("GET / HTTP/1.1\r\nHost: cash-register\r\n\r\n");
    CTestClientHolder client;
    client->SetConnectionString(peer.Endpoint());
    client->connect_timeout = 5;
    client->send_timeout = 5;
    client->recv_timeout = 5;
    ASSERT_EQ(client->Init(), 0);
    EXPECT_EQ(client->Echo(), -480);
    peer.WaitIdle();
    client->UnInit();
}

// A write to a peer that is gone (here the TLS close after the socket was
// shut down from another thread) raises SIGPIPE; at the default disposition
// it would kill the host. The call fails and the process lives.
TEST(SigpipeTest, ClientSurvivesWritingToAGonePeer)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The centre's threads keep SIGPIPE blocked; this thread meets it at
        // its default disposition.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        TestCentre centre({CertFile("server.pem"), "", CertFile("ca.pem")});
        if (!centre.Start()) _exit(2);
        pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
        signal(SIGPIPE, SIG_DFL);
        int result = 0;
        {
            CTestClientHolder client;
            Connect(*client, centre);
            CentreReply held;
            held.hold = true;
            centre.Script("echo", held);
            // Cut once the call waits for its answer, however long the
            // machine takes to get it there.
            std::thread cutter([&] {
                centre.WaitHeld(1, 120s);
                client->Hooks().DisableConnections();
            });
            result = client->Echo();
            cutter.join();
            client->CloseConnection();
        }
        _exit(result == -582 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qor_test
