// The real-time client "Morvane" as the core drives it: created from the real
// module, its requests against the loopback test centre over mutual TLS, its
// online state and check period read from its own log lines, its time
// limiter and background check running as threads.

#include "CentreClient.h"
#include "ClientRequests.h"
#include "ClientScenarios.h"
#include "test_paths.h"
#include "TestCentre.h"
#include "TestCerts.h"
#include "auth_response_interface.h"
#include "info_deals_response_interface.h"
#include "log_levels.h"
#include "morvane_connect_control_interface.h"
#include "morvane_interface.h"
#include "proxy_lock.h"

#include "support/FrameworkHost.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>

namespace qor_test {
namespace {

using loyalty::IMorvane;
using loyalty::IMorvaneConnectControl;
using ulmarsh::SI;
using namespace std::chrono_literals;

const char* const kOnline = "Соединение с ПЦ доступно";
const char* const kOffline = "Соединение с ПЦ недоступно";
const char* const kNextCheck = "Следующая проверка связи ";

// What the client's log says of the line: the last state and period logged
// (online and 60 before anything is logged).
struct LinkState
{
    bool online;
    int period;

    bool operator==(const LinkState& other) const { return online == other.online && period == other.period; }
};

std::ostream& operator<<(std::ostream& out, const LinkState& state)
{
    return out << (state.online ? "online" : "offline") << ", " << state.period << " s";
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

LinkState ReadLinkState(const test_support::CLogCapture& log)
{
    LinkState state{true, 60};
    for (const test_support::CLogLine& line : log.Lines()) {
        if (!EndsWith(line.logger, "Realtime")) continue;
        if (line.text == kOnline)
            state.online = true;
        else if (line.text == kOffline)
            state.online = false;
        else if (line.text.rfind(kNextCheck, 0) == 0)
            state.period = std::atoi(line.text.c_str() + line.text.find(" через ") + std::string(" через ").size());
    }
    return state;
}

// Polls pred every 20 ms for at most limit (generous: a loaded or
// sanitised run is slow); whether it came true.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

CentreReply Dropped()
{
    CentreReply reply;
    reply.dropConnection = true;
    return reply;
}

CentreReply HttpError(int status)
{
    CentreReply reply;
    reply.httpStatus = status;
    reply.httpBody = "maintenance";
    return reply;
}

CentreReply Late(std::chrono::milliseconds delay)
{
    CentreReply reply;
    reply.delay = delay;
    return reply;
}

// What a row of the sequence sends.
enum class Send
{
    Echo,             // Echo
    Purchase,         // AuthPoints_V1, a valid purchase
    PurchaseForward,  // AuthPoints(request, response): forwards to AuthPoints_V1
    Invalid,          // AuthPoints_V1 of a request without a card: the validator refuses it
};

CentreReply Status(int code, const char* text)
{
    CentreReply reply;
    reply.statusCode = code;
    reply.statusText = text;
    return reply;
}

// The framework booted with the test configuration, whose "Morvane" takes
// its settings from the environment file: the centre's ping address and
// whatever a test adds.
class RealtimeClient : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(centre_.Start()) << centre_.Error(); }

    void TearDown() override
    {
        client_.Release();
        host_.reset();
    }

    // settings: further attributes of the environment file, such as
    // "LPCRequestTimeout=\"1\"".
    void Boot(const std::string& settings = "")
    {
        const std::string env =
            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
            "<EnvVars Version=\"1.4\" EchoURL=\"" +
            centre_.PingUrl() + "\" " + settings + "/>";
        host_ = std::make_unique<test_support::CFrameworkHost>(FRAMEWORK_LIBRARY, MORVANE_TEST_CONFIG, env);
        client_ = NewClient();
    }

    // A new "Morvane" pointed at the centre and initialised.
    SI<IMorvane> NewClient()
    {
        SI<IMorvane> client = host_->Create<IMorvane>("Morvane");
        EXPECT_TRUE(client.Get());
        if (!client.Get()) return client;
        Configure(client.Get(), centre_, CertFile("client.p12"));
        Identify(client.Get());
        EXPECT_EQ(client->Init(), 0) << log_.All();
        return client;
    }

    SI<IMorvaneConnectControl> Control() { return SI<IMorvaneConnectControl>(client_.Get()); }
    int Run(Send send);
    LinkState State() const { return ReadLinkState(log_); }

    test_support::CLogCapture log_;
    TestCentre centre_{{CertFile("server.pem"), "", CertFile("ca.pem")}};
    std::unique_ptr<test_support::CFrameworkHost> host_;
    SI<IMorvane> client_;
};

int RealtimeClient::Run(Send send)
{
    if (send == Send::Echo) return client_->Echo();
    SI<loyalty::IAuthRequest> request = send == Send::Invalid ? Take(client_->CreateAuthRequest())
                                                              : Purchase(client_.Get(), client_->CreateAuthRequest());
    SI<loyalty::IAuthResponse> response = Take(client_->CreateAuthResponse());
    if (send == Send::PurchaseForward) return client_->AuthPoints(request.Get(), response.Get());
    return client_->AuthPoints_V1(request.Get(), response.Get(), 0);
}

// Connect control off: no request is refused, but every result moves the
// state and the check period as the centre's reachability says.
TEST_F(RealtimeClient, ResultsMoveTheStateAndThePeriod)
{
    Boot();
    ASSERT_TRUE(Control().Get());
    struct Row
    {
        const char* name;
        Send send;
        CentreReply reply;
        int result;
        LinkState state;
    };
    const Row rows[] = {
        {"answered", Send::Echo, {}, 0, {true, 70}},
        {"answered again", Send::Echo, {}, 0, {true, 80}},
        {"dropped connection", Send::Echo, Dropped(), -509, {false, 60}},
        {"HTTP error", Send::Echo, HttpError(503), -480, {false, 70}},
        {"still dropped", Send::Echo, Dropped(), -509, {false, 80}},
        {"refused by the validator while offline", Send::Invalid, {}, -584, {false, 80}},
        {"back", Send::Echo, {}, 0, {true, 60}},
        {"forwarded purchase counts twice", Send::PurchaseForward, {}, 0, {true, 80}},
        {"purchase", Send::Purchase, {}, 0, {true, 90}},
        {"4", Send::Echo, {}, 0, {true, 100}},
        {"5", Send::Echo, {}, 0, {true, 110}},
        {"6", Send::Echo, {}, 0, {true, 121}},
        {"7", Send::Echo, {}, 0, {true, 133}},
        // The centre's own refusals: it was reached.
        {"status 100", Send::Purchase, Status(100, "Неизвестная ошибка"), -100, {true, 133}},
        {"status 136", Send::Purchase, Status(136, "Счет карты заблокирован"), -136, {true, 133}},
        {"status 399", Send::Purchase, Status(399, "Ошибка"), -399, {true, 133}},
        {"status 991", Send::Purchase, Status(991, "Неизвестная ошибка ПЦ"), -991, {true, 133}},
        {"refused by the validator while online", Send::Invalid, {}, -584, {true, 133}},
        // The centre's "service unavailable" and what lies past its range.
        {"status 172", Send::Purchase, Status(172, "Сервис временно недоступен"), -172, {false, 60}},
        {"status 400", Send::Purchase, Status(400, "Ошибка"), -400, {false, 70}},
        {"status 136 while offline", Send::Purchase, Status(136, "Счет карты заблокирован"), -136, {false, 70}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(centre_.Script(row.send == Send::Echo ? "echo" : "authPoints", row.reply));
        const size_t calls = centre_.Calls().size();
        EXPECT_EQ(Run(row.send), row.result) << log_.All();
        EXPECT_EQ(State(), row.state);
        EXPECT_EQ(centre_.Calls().size(), calls + (row.send == Send::Invalid ? 0 : 1));
    }
    EXPECT_EQ(centre_.PingCount(), 0);
}

// GetInfo and GetInfoDeals by a client identifier are one request each: a
// failure while online leaves the line offline with the minimum period, and
// one call logs one lock taken, one state line and one next check.
TEST_F(RealtimeClient, RequestsByClientIdentifierRunTheWrapperOnce)
{
    Boot();
    struct Row
    {
        const char* name;
        std::function<int()> call;
    };
    const Row rows[] = {
        {"GetInfo",
         [&] {
             SI<loyalty::IAuthResponse> response = Take(client_->CreateAuthResponse());
             return client_->GetInfo(kPurchaseCard, 5, response.Get());
         }},
        {"GetInfoDeals",
         [&] {
             SI<loyalty::IInfoDealsResponse> response = Take(client_->CreateInfoDealsResponse());
             return client_->GetInfoDeals(kPurchaseCard, 5, response.Get());
         }},
    };
    for (const char* operation : {"getInfo", "getInfo2", "getInfoDeals"})
        ASSERT_TRUE(centre_.Script(operation, Dropped()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Back online first (nothing is logged before the first request).
        if (!State().online) {
            ASSERT_EQ(Run(Send::Echo), 0);
        }
        ASSERT_TRUE(State().online) << log_.All();
        log_.Clear();
        EXPECT_EQ(row.call(), -509) << log_.All();
        EXPECT_EQ(State(), (LinkState{false, 60})) << log_.All();
        EXPECT_EQ(log_.Count("Ожидание жесткой блокировки"), 1) << log_.All();
        EXPECT_EQ(log_.Count(kOffline), 1) << log_.All();
        EXPECT_EQ(log_.Count(kNextCheck), 1) << log_.All();
    }
}

// A misbehaving centre: each way gives the client object's code and takes
// the line offline; the next answered request brings it back.
TEST_F(RealtimeClient, MisbehavingCentreTakesTheLineOffline)
{
    Boot();
    ExpectMisbehaviourCodes([this](TestCentre& centre, const CentreMisbehaviour& row) {
        SI<IMorvane> client = host_->Create<IMorvane>("Morvane");
        Configure(client.Get(), centre, CertFile(row.keyFile), CertPassword(), *row.caFile ? CertFile(row.caFile) : "");
        client->SetSendRecvTimeout(kMisbehaviourRecvLimit);
        EXPECT_EQ(client->Init(), 0);
        log_.Clear();
        const int result = client->Echo();
        EXPECT_FALSE(State().online) << log_.All();
        centre.ClearScripts();
        if (centre.Calls().size() == 1) {
            EXPECT_EQ(client->Echo(), 0);
            EXPECT_TRUE(State().online);
        }
        client->UnInit();
        return result;
    });
}

TEST_F(RealtimeClient, PeriodGrowthStopsAtTheMaximum)
{
    Boot("MaxCheckOnlinePeriod=\"75\"");
    EXPECT_EQ(Control()->GetMaxCheckOnlinePeriod(), 75);
    for (int expected : {70, 75, 75}) {
        EXPECT_EQ(client_->Echo(), 0);
        EXPECT_EQ(State(), (LinkState{true, expected}));
    }
}

TEST_F(RealtimeClient, SettingsKeepTheirBounds)
{
    Boot("MinCheckOnlinePeriod=\"10\" PeriodStep=\"25\"");
    SI<IMorvaneConnectControl> control = Control();
    EXPECT_EQ(control->GetMinCheckOnlinePeriod(), 60);
    EXPECT_EQ(control->GetPeriodStep(), 25);
    EXPECT_EQ(control->SetMinCheckOnlinePeriod(30), 0);
    EXPECT_EQ(control->GetMinCheckOnlinePeriod(), 60);
    EXPECT_EQ(control->SetMinCheckOnlinePeriod(90), 0);
    EXPECT_EQ(control->GetMinCheckOnlinePeriod(), 90);

    // Without a limit of its own: the client's two timeouts.
    client_->SetConnectTimeout(20);
    client_->SetSendRecvTimeout(20);
    EXPECT_EQ(control->GetLPCRequestTimeout(), 40);
    EXPECT_EQ(control->SetLPCRequestTimeout(0), 0);
    EXPECT_EQ(control->GetLPCRequestTimeout(), 40);
    EXPECT_EQ(control->SetLPCRequestTimeout(7), 0);
    EXPECT_EQ(control->GetLPCRequestTimeout(), 7);

    // The client interface's own switches are not the real-time client's.
    EXPECT_EQ(client_->DisableConnections(), -1);
    EXPECT_EQ(client_->EnableConnections(), -1);
    EXPECT_EQ(client_->Echo(), 0);
    EXPECT_STREQ(client_->GetErrorText(-581), "Нет связи с ПЦ лояльности");
    EXPECT_STREQ(client_->GetErrorText(-582), "Операция прервана - истек лимит времени");
    EXPECT_NE(client_->GetErrorText(-583), nullptr);
}

// Connect control on: the first check runs at once; while it finds the
// centre unreachable requests are refused without a call, and only a light
// echo that is answered, with any HTTP status, brings the line back.
TEST_F(RealtimeClient, OfflineRefusesRequestsUntilTheEchoIsAnswered)
{
    Boot();
    centre_.ScriptPing(Dropped());
    SI<IMorvaneConnectControl> control = Control();
    ASSERT_EQ(control->EnableConnectControl(true), 0);
    ASSERT_TRUE(WaitFor([&] { return !State().online; })) << log_.All();
    EXPECT_EQ(centre_.PingCount(), 1);

    EXPECT_EQ(client_->Echo(), -581);
    EXPECT_TRUE(centre_.Calls().empty());

    centre_.ScriptPing(HttpError(500));
    EXPECT_EQ(control->LiteEcho(), 0);
    EXPECT_EQ(State(), (LinkState{true, 60}));
    EXPECT_EQ(client_->Echo(), 0);
    EXPECT_EQ(centre_.Calls().size(), 1u);
    EXPECT_EQ(control->EnableConnectControl(false), 0);
}

// A request past the time limit is cut once, leaves the line offline, and
// the next light echo and request go through again.
TEST_F(RealtimeClient, RequestPastTheLimitIsCut)
{
    // The exchanges that must end do so within a limit no loaded machine
    // reaches; the held one, which only the limit ends, gets a short one.
    Boot("LPCRequestTimeout=\"60\"");
    SI<IMorvaneConnectControl> control = Control();
    ASSERT_EQ(control->EnableConnectControl(true), 0);
    ASSERT_TRUE(WaitFor([&] { return centre_.PingCount() == 1 && State().period == 70; })) << log_.All();

    CentreReply held;
    held.hold = true;
    ASSERT_TRUE(centre_.Script("echo", held));
    ASSERT_EQ(control->SetLPCRequestTimeout(3), 0);
    EXPECT_EQ(client_->Echo(), -582);
    EXPECT_FALSE(State().online);
    ASSERT_TRUE(WaitFor([&] { return log_.Count("Текущая операция прервана") == 1; })) << log_.All();
    ASSERT_EQ(control->SetLPCRequestTimeout(60), 0);

    centre_.Release();
    centre_.ClearScripts();
    EXPECT_EQ(client_->Echo(), -581);
    EXPECT_EQ(control->LiteEcho(), 0);
    EXPECT_EQ(client_->Echo(), 0);
    EXPECT_EQ(State(), (LinkState{true, 70}));
    EXPECT_EQ(log_.Count("Текущая операция прервана"), 1);
    EXPECT_EQ(control->EnableConnectControl(false), 0);
}

// A request takes the line over from a slow background check: the check is
// cut before the limit and changes nothing. The centre holds the check's
// answer, so that the check is on the line when the request comes, however
// long the machine takes to send it.
TEST_F(RealtimeClient, RequestCutsASlowCheck)
{
    Boot("LPCRequestTimeout=\"20\"");
    CentreReply held;
    held.hold = true;
    centre_.ScriptPing(held);
    SI<IMorvaneConnectControl> control = Control();
    ASSERT_EQ(control->EnableConnectControl(true), 0);
    ASSERT_TRUE(centre_.WaitHeld(1, 30s)) << log_.All();

    EXPECT_EQ(client_->Echo(), 0) << log_.All();
    EXPECT_EQ(control->EnableConnectControl(false), 0);
    EXPECT_EQ(State(), (LinkState{true, 70}));
    EXPECT_EQ(log_.Count(kOffline), 0) << log_.All();
}

// Switching connect control on and off at random moments, also while a
// check runs or waits: every switch-off returns and no check follows it.
TEST_F(RealtimeClient, SwitchingOffAlwaysReturnsAndStopsTheChecks)
{
    Boot("LPCRequestTimeout=\"20\"");
    centre_.ScriptPing(Late(100ms));
    std::mt19937 random(20160209);
    std::uniform_int_distribution<int> pause(0, 250);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // A new client each round, so that its first check is due at once.
        client_ = NewClient();
        SI<IMorvaneConnectControl> control = Control();
        ASSERT_EQ(control->EnableConnectControl(true), 0);
        ASSERT_EQ(control->EnableConnectControl(true), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        std::thread request;
        if (round % 2 == 1) request = std::thread([this] { EXPECT_EQ(client_->Echo(), 0); });
        ASSERT_EQ(control->EnableConnectControl(false), 0);
        if (request.joinable()) request.join();
        log_.Clear();
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(log_.Count("Проверка связи с ПЦ"), 0) << log_.All();
        EXPECT_EQ(client_->UnInit(), 0);
    }
    const int pings = centre_.PingCount();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(centre_.PingCount(), pings);
}

// The disabler holds both locks while it stops the echo thread, whose due
// check is waiting for the soft lock at that moment: the check must give up
// its wait, not keep the stop from completing. The disabling thread holds
// the soft lock itself before the check starts waiting, so the check is
// sure to be waiting when the locks are held; a switch-off that hangs ends
// the test program with a failure.
TEST_F(RealtimeClient, SwitchingOffWhileACheckWaitsForTheLineReturns)
{
    Boot();
    auto* lock = dynamic_cast<loyalty::IProxyLock*>(client_.Get());
    ASSERT_NE(lock, nullptr);
    SI<IMorvaneConnectControl> control = Control();
    std::promise<void> reached;
    std::promise<int> disabled;
    std::future<int> result = disabled.get_future();
    std::thread disabler([&] {
        lock->Lock(false);
        // Nothing done yet: the first check is due at once and waits.
        const bool enabled = control->EnableConnectControl(true) == 0;
        const bool waiting = WaitFor([&] { return log_.Count("Ожидание мягкой блокировки") == 2; });
        reached.set_value();
        disabled.set_value(enabled && waiting ? control->EnableConnectControl(false) : -1);
        lock->Unlock(false);
    });
    // Bounded from the switch-off on, apart from the wait for the check
    // before it (the disabler's own, of 30 s).
    if (reached.get_future().wait_for(60s) != std::future_status::ready ||
        result.wait_for(60s) != std::future_status::ready) {
        std::fprintf(stderr, "EnableConnectControl(false) was not reached, or did not return within 60 s:\n%s\n",
                     log_.All().c_str());
        std::_Exit(EXIT_FAILURE);  // the disabler cannot be joined any more
    }
    disabler.join();
    EXPECT_EQ(result.get(), 0) << log_.All();
    EXPECT_EQ(centre_.PingCount(), 0);
    EXPECT_EQ(log_.Count(kOnline) + log_.Count(kOffline), 0) << log_.All();
}

TEST_F(RealtimeClient, EnablingTwiceStartsEachThreadOnce)
{
    Boot();
    SI<IMorvaneConnectControl> control = Control();
    ASSERT_EQ(control->EnableConnectControl(true), 0);
    ASSERT_EQ(control->EnableConnectControl(true), 0);
    // Each thread logs its start on its own time: wait for both lines, and
    // count them once the threads are stopped, when no more can come.
    ASSERT_TRUE(WaitFor([&] {
        return centre_.PingCount() >= 1 && log_.Count("----> TimeLimiterProc", ulmarsh::LOG_ENTER) >= 1 &&
               log_.Count("----> EchoProc", ulmarsh::LOG_ENTER) >= 1;
    })) << log_.All();
    EXPECT_EQ(control->EnableConnectControl(false), 0);
    EXPECT_EQ(log_.Count("----> TimeLimiterProc", ulmarsh::LOG_ENTER), 1);
    EXPECT_EQ(log_.Count("----> EchoProc", ulmarsh::LOG_ENTER), 1);
    EXPECT_EQ(log_.Count("<----TimeLimiterProc", ulmarsh::LOG_LEAVE), 1);
    EXPECT_EQ(log_.Count("<----EchoProc", ulmarsh::LOG_LEAVE), 1);
}

// The host lets the object go with connect control still on, while a check
// is on the line (the centre holds its answer): the threads end with it.
TEST_F(RealtimeClient, ReleaseWithConnectControlOnStopsTheThreads)
{
    Boot();
    CentreReply held;
    held.hold = true;
    centre_.ScriptPing(held);
    ASSERT_EQ(Control()->EnableConnectControl(true), 0);
    ASSERT_TRUE(centre_.WaitHeld(1, 30s)) << log_.All();
    client_.Release();
    EXPECT_EQ(log_.Count("<----EchoProc", ulmarsh::LOG_LEAVE), 1);
    EXPECT_EQ(log_.Count("<----TimeLimiterProc", ulmarsh::LOG_LEAVE), 1);
}

}  // namespace
}  // namespace qor_test
