/*
 * Plays scripted faults of the centre to an echo and checks what the client makes of them: result
 * codes, last-error texts and the order of log lines. Each scenario scripts the "echo" reply
 * first, then runs the caller's echo function, so one set of expectations serves different
 * clients. Scenarios given a centre clear its scripts when they end, while the misbehaviour rows
 * start a fresh centre each. Failed ASSERT checks leave the scenario at once; EXPECT checks let it
 * go on.
 */
#include "ClientScenarios.h"

#include "TestCerts.h"
#include "log_levels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace qor_test {

int Bounded(const char* what, std::chrono::seconds watchdog, std::function<int()> call)
{
    // Shared with the thread, so the promise outlives whichever side finishes first.
    auto result = std::make_shared<std::promise<int>>();
    std::future<int> done = result->get_future();
    // Detached so that wait_for is the one wait here; a future from std::async would block in its
    // destructor until call returned.
    std::thread([call = std::move(call), result] { result->set_value(call()); }).detach();
    if (done.wait_for(watchdog) != std::future_status::ready) {
        std::fprintf(stderr, "%s still waits after %lld s\n", what, static_cast<long long>(watchdog.count()));
        // The stuck call may still use objects its caller captured by reference, so returning from
        // here would pull them from under it.
        std::abort();
    }
    return done.get();
}

namespace {

using namespace std::chrono_literals;

// Index of the first line at or after from that contains part; -1 when none.
int Find(const test_support::CLogCapture& log, const std::string& part, int from)
{
    const auto lines = log.Lines();
    // A negative from counts as 0, so a search chained on a failed one starts at the top; the
    // caller's order check then rejects the pair.
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < lines.size(); ++i)
        if (lines[i].text.find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
}

}  // namespace

void ExpectFailureCodes(TestCentre& centre, const std::function<int()>& echo,
                        const std::function<const char*(int)>& lastErrorText)
{
    struct Row
    {
        const char* name;
        CentreReply reply;
        int expected;
        const char* lastError;  // NULL: no last error for the code
    };
    CentreReply fault;
    fault.fault = CentreFault{"SOAP-ENV:Server", "Карта заблокирована", "<reason>blocked</reason>"};
    CentreReply http;
    http.httpStatus = 503;
    http.httpBody = "maintenance";
    CentreReply dropped;
    dropped.dropConnection = true;
    CentreReply late;
    // Outlasts the client's 1 s receive limit, so the client gives up first and reports the same
    // code as for a dropped connection.
    late.delay = 3s;
    const char* endOfInput = "Unexpected end of file, no input, or timeout while receiving data";
    const Row rows[] = {
        {"server fault", fault, -507, "Карта заблокирована (<reason>blocked</reason>)"},
        {"HTTP 503", http, -480, nullptr},
        {"dropped connection", dropped, -509, endOfInput},
        {"late answer", late, -509, endOfInput},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(centre.Script("echo", row.reply));
        EXPECT_EQ(echo(), row.expected);
        // Asked after the echo, since the text belongs to the failure just provoked.
        const char* text = lastErrorText(row.expected);
        if (row.lastError) {
            EXPECT_STREQ(text, row.lastError);
        } else {
            EXPECT_EQ(text, nullptr);
        }
    }
    centre.ClearScripts();
}

void ExpectMisbehaviourCodes(const std::function<int(TestCentre&, const CentreMisbehaviour&)>& echo)
{
    auto reply = [](auto set) {
        CentreReply reply;
        set(reply);
        return reply;
    };
    // An ordinary answer: the certificate rows must fail in the TLS handshake, whatever the centre
    // would have replied.
    const CentreReply answered;
    const CentreMisbehaviour rows[] = {
        {"reset mid-reply", reply([](CentreReply& r) { r.cut = CentreReply::Cut::ResetMidReply; }), "server.pem",
         "client.p12", "", -509},
        {"stall past the time limit", reply([](CentreReply& r) { r.delay = 2s * kMisbehaviourRecvLimit; }),
         "server.pem", "client.p12", "", -509},
        {"HTTP 500", reply([](CentreReply& r) { r.httpStatus = 500; }), "server.pem", "client.p12", "", -480},
        {"HTTP 503", reply([](CentreReply& r) { r.httpStatus = 503; }), "server.pem", "client.p12", "", -480},
        // The runtime reads the page as XML and finds the wrong tags (3).
        {"a body that is not SOAP", reply([](CentreReply& r) {
             r.httpStatus = 200;
             r.httpBody = "<html><body>Service is under maintenance</body></html>";
         }),
         "server.pem", "client.p12", "", -506},
        // The TLS layer meets the end of input inside the record.
        {"truncated TLS record", reply([](CentreReply& r) { r.cut = CentreReply::Cut::TruncatedTlsRecord; }),
         "server.pem", "client.p12", "", -509},
        {"certificate from another CA", answered, "server.pem", "nochain.p12", "other_ca.pem", -479},
        {"wrong host name", answered, "other_host_server.pem", "client.p12", "", -479},
    };
    for (const CentreMisbehaviour& row : rows) {
        SCOPED_TRACE(row.name);
        // The certificate is given at construction, so each row needs its own centre; it goes away
        // at the end of the iteration.
        TestCentre centre({CertFile(row.serverFile), "", CertFile("ca.pem")});
        ASSERT_TRUE(centre.Start()) << centre.Error();
        ASSERT_TRUE(centre.Script("echo", row.reply));
        EXPECT_EQ(echo(centre, row), row.code);
    }
}

void ExpectEchoCutByDisable(TestCentre& centre, const test_support::CLogCapture& log, const std::function<int()>& echo,
                            const std::function<void()>& disable)
{
    CentreReply held;
    held.hold = true;
    ASSERT_TRUE(centre.Script("echo", held));
    // Lines logged before this point are left out, so an earlier echo's socket cannot be taken for
    // this one's.
    const int from = static_cast<int>(log.Lines().size());
    // Cut once the call waits for its answer, however long the machine takes
    // to get it there.
    std::thread cutter([&] {
        // EXPECT rather than ASSERT: leaving the thread here would skip disable, and the echo
        // would go on waiting for the held answer.
        EXPECT_TRUE(centre.WaitHeld(1, 120s));
        disable();
    });
    EXPECT_EQ(echo(), -582);
    cutter.join();
    // Freed only after the echo has failed; released sooner, the answer could arrive and the echo
    // succeed.
    centre.Release();
    // Created, shut down from the other thread, refused, closed by the call.
    const int created = Find(log, "Создан новый сокет", from);
    // Each search starts at the line found before it. The start is inclusive, so the strict
    // comparisons below also demand four separate lines.
    const int shutdown = Find(log, "shutdownsocket", created);
    const int disabled = Find(log, "TCP подключения запрещены", shutdown);
    const int closed = Find(log, " удален", disabled);
    EXPECT_TRUE(created >= 0 && shutdown > created && disabled > shutdown && closed > disabled) << log.All();
    centre.ClearScripts();
}

}  // namespace qor_test
