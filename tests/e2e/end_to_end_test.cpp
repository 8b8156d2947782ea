// The kit as a cash-register program uses it: online accruals, accruals
// kept while the centre is away and uploaded when it is back, card numbers
// sent as hashes, and the core's upload control.
#include <set>

#include "KitWorld.h"
#include "support/TestSecrets.h"
#include "support/TracedOpens.h"

namespace e2e_test {
namespace {

using EndToEnd = KitWorld;

// A start of the example host opens no file in its settings directory but
// through the door's look at it (OpenedUnjudged): its own settings, the
// profile's, and the log settings of the host and the core.
TEST_F(EndToEnd, TheHostsStartReadsOnlyTheSettingsItJudged)
{
    const test_support::CTempDir traces;
    const HostRun run = Host({"accrue"}, "", test_support::TraceOpensWords(traces.Path()));
    ASSERT_EQ(0, run.status) << run.output;
    std::set<std::string> judged;
    EXPECT_EQ(std::vector<std::string>{}, test_support::OpenedUnjudged(traces.Path(), settings, &judged));
    for (const char* name : {"env_vars.xml", "kit_host.xml", "kit_host.logconf"})
        EXPECT_EQ(1u, judged.count(settings + "/" + name)) << name;
}

TEST_F(EndToEnd, OnlineAccrualIsAuthorizedAndReportedInOneBatch)
{
    const HostRun run = Host({"accrue", "flush", "rows"});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));
    const std::string accrued = run.Line("accrue ");
    EXPECT_NE(std::string::npos, accrued.find(": result 0, stored Authorized")) << run.output;
    EXPECT_EQ("flush: result 0", run.Line("flush:"));
    const std::string id = IdOf(accrued);
    EXPECT_EQ("row " + id + ": Complete", run.Line("row "));

    const auto online = Sent("authPoints");
    const auto batch = Sent("batchLoad");
    ASSERT_EQ(1u, online.size());
    ASSERT_EQ(1u, batch.size());
    EXPECT_EQ(1, Batches());
    EXPECT_EQ(id, online[0].id);
    // The report is the same transaction, not a new one.
    EXPECT_EQ(id, batch[0].id);
    EXPECT_EQ(online[0].dateTime, batch[0].dateTime);
}

TEST_F(EndToEnd, AccrualKeptWhileTheCentreIsAwayIsUploadedWhenItIsBack)
{
    StopCentre();
    const HostRun away = Host({"accrue"});
    ASSERT_EQ(0, away.status) << away.output;
    const std::string accrued = away.Line("accrue ");
    EXPECT_NE(std::string::npos, accrued.find(": result 1, stored Delayed")) << away.output;
    const std::string id = IdOf(accrued);

    StartCentre();  // the same port
    ASSERT_TRUE(centre->Port() == port) << centre->Error();
    const HostRun back = Host({"flush", "rows"});
    ASSERT_EQ(0, back.status) << back.output;
    EXPECT_EQ("flush: result 0", back.Line("flush:"));
    EXPECT_EQ("row " + id + ": Complete", back.Line("row "));
    const auto batch = Sent("batchLoad");
    ASSERT_EQ(1u, batch.size());
    EXPECT_EQ(id, batch[0].id);
    EXPECT_TRUE(Sent("authPoints").empty());
}

TEST_F(EndToEnd, CardMatchingAMapperPrefixGoesOutAsHashOnlineAndInTheBatch)
{
    const HostRun run = Host({"prefix:4000", "accrue", "flush"});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.Line("prefix").find("result -")) << run.output;
    const auto sent = Sent();
    ASSERT_EQ(2u, sent.size()) << run.output;
    for (const SentTransaction& transaction : sent) {
        SCOPED_TRACE(transaction.operation);
        EXPECT_EQ(SOAP_UNION_qor_centre__ns1__union_TransactionData_hash, transaction.clientIdKind);
        EXPECT_FALSE(transaction.clientId.empty());
        EXPECT_EQ(std::string::npos, transaction.clientId.find(test_support::kHostCardNumber));
    }
}

TEST_F(EndToEnd, CardWithoutAMatchingPrefixGoesOutAsItsNumber)
{
    const HostRun run = Host({"prefix:5000", "accrue", "flush"});
    ASSERT_EQ(0, run.status) << run.output;
    for (const SentTransaction& transaction : Sent())
        EXPECT_EQ(SOAP_UNION_qor_centre__ns1__union_TransactionData_pan, transaction.clientIdKind)
            << transaction.operation;
}

// Flush through the core: 0 when nothing is left, the failure's code when
// nothing could be sent.
TEST_F(EndToEnd, FlushGivesZeroOrTheFailuresCode)
{
    const HostRun run = Host({"bkgnd:off", "accrue", "flush", "flush"});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("flush: result 0\nflush: result 0\n")) << run.output;

    StopCentre();
    const HostRun away = Host({"bkgnd:off", "accrue", "flush"});
    ASSERT_EQ(0, away.status) << away.output;
    EXPECT_EQ(0u, away.Line("flush:").find("flush: result -")) << away.output;
}

// The first pass after turning it on runs at once; turned off, none runs.
TEST_F(EndToEnd, BackgroundUploadTurnsOnAndOff)
{
    const HostRun run = Host({"bkgnd:off", "accrue", "wait-empty:1", "bkgnd:on", "wait-empty:30"});
    EXPECT_EQ(3, run.status) << run.output;  // the first wait ran out
    EXPECT_EQ("bkgnd off: result 0", run.Line("bkgnd off"));
    EXPECT_NE(std::string::npos, run.output.find("queue: 1 left\nbkgnd on: result 0\nqueue: empty\n")) << run.output;
    EXPECT_EQ("bkgnd on: result 0", run.Line("bkgnd on"));
    EXPECT_EQ(1u, Sent("batchLoad").size());
}

}  // namespace
}  // namespace e2e_test
