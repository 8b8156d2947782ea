// The kit killed with SIGKILL at each step of its writing roads (the online
// operations, the reversals, the offline commit and cancel, the cheque's
// closing) and of an upload pass, then started again and run until its queue
// is empty: nothing the register was told is lost, nothing it was told
// succeeded is reversed unless it asked for it, and nothing the store knows
// the centre accepted is sent again.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "KitWorld.h"
#include "SilentPeer.h"
#include "support/SqliteCli.h"

namespace e2e_test {
namespace {

struct KillCase
{
    const char* name;
    std::vector<std::string> steps;    // the first run's
    std::vector<std::string> dropped;  // operations whose next reply drops the connection
    std::string killPoint;             // the host dies at its first pass ...
    std::string heldOperation;         // ... or this test kills it while the centre holds this reply
                                       // (kSilentCentre: while a centre that never answers holds it)
    std::vector<std::string> retried;  // what the register does again first in the second run
    int rows;                          // stored operations at the end ...
    const char* end;                   // ... each with this status,
    int batched;                       // sent in this many batch items
    int reversed;                      // and in this many reversals
};

void PrintTo(const KillCase& kill, std::ostream* out)
{
    *out << kill.name;
}

// The background pass stays off in the first run, so the kill lands in the
// step the case names.
const std::vector<std::string> kOnline{"bkgnd:off", "accrue"};
const std::vector<std::string> kOffline{"bkgnd:off", "accrue-offline", "accrue-offline", "commit"};
const std::vector<std::string> kUpload{"bkgnd:off", "accrue", "flush"};
// An online accrual whose answer and immediate reversal are both lost: the
// reversal is left to the upload pass.
const std::vector<std::string> kReversal{"bkgnd:off", "accrue-online", "flush"};
// The other operations of the engine: a refund (kept for upload when not
// answered, like the accrual), and those that may not wait.
const std::vector<std::string> kRefund{"bkgnd:off", "refund"};
const std::vector<std::string> kRedeem{"bkgnd:off", "redeem"};
const std::vector<std::string> kDirect{"bkgnd:off", "direct"};
const std::vector<std::string> kIssueDeal{"bkgnd:off", "issue-deal"};
const std::vector<std::string> kCardholder{"bkgnd:off", "cardholder"};
// Reversals of an accrual the register was told succeeded.
const std::vector<std::string> kReverseOnline{"bkgnd:off", "accrue", "reverse-online"};
const std::vector<std::string> kReverseOffline{"bkgnd:off", "accrue", "reverse-offline", "commit"};
const std::vector<std::string> kConditionalReverse{"bkgnd:off", "accrue",
                                                   "conditional-reverse:OperType='AuthPoints(Accounting)'"};
// The offline reversal and accrual dropped again.
const std::vector<std::string> kCancel{"bkgnd:off", "accrue", "reverse-offline", "accrue-offline", "cancel"};
// An accrual that waits for its cheque to close before it is uploaded.
const std::vector<std::string> kCloseCheque{"bkgnd:off", "cheque:c1", "accrue", "close-cheque:c1"};
const std::vector<std::string> kNothing;
// An upload of one kept accrual, the first exchange of the run.
const std::vector<std::string> kUploadOffline{"bkgnd:off", "accrue-offline", "commit", "flush"};

// In place of the centre, a peer that accepts and then never answers: the
// host is killed once it has connected.
const char kSilentCentre[] = "(silent centre)";

const KillCase kKillCases[] = {
    {"OnlineRegistered", kOnline, {}, "online.registered", "", kNothing, 1, "Cancelled", 0, 1},
    {"OnlineSending", kOnline, {}, "online.sending", "", kNothing, 1, "Cancelled", 0, 1},
    {"OnlineHeldByTheCentre", kOnline, {}, "", "authPoints", kNothing, 1, "Cancelled", 0, 1},
    {"OnlineSilentCentre", kOnline, {}, "", kSilentCentre, kNothing, 1, "Cancelled", 0, 1},
    {"OnlineAnswered", kOnline, {}, "online.answered", "", kNothing, 1, "Cancelled", 0, 1},
    {"OnlineWritten", kOnline, {}, "online.written", "", kNothing, 1, "Complete", 1, 0},
    {"OfflineCommitting", kOffline, {}, "offline.committing", "", kNothing, 0, "", 0, 0},
    {"OfflineCommitted", kOffline, {}, "offline.committed", "", kNothing, 2, "Complete", 1, 0},
    {"UploadReversalHeldByTheCentre",
     kReversal,
     {"authPoints", "reverse"},
     "",
     "reverse",
     kNothing,
     1,
     "Cancelled",
     0,
     3},
    {"UploadStamped", kUpload, {}, "batch.stamped", "", kNothing, 1, "Complete", 1, 0},
    // Killed after the centre got the batch, before the store recorded it.
    {"UploadHeldByTheCentre", kUpload, {}, "", "batchLoad", kNothing, 1, "Complete", 2, 0},
    {"UploadSilentCentre", kUploadOffline, {}, "", kSilentCentre, kNothing, 1, "Complete", 1, 0},
    {"UploadAnswered", kUpload, {}, "batch.answered", "", kNothing, 1, "Complete", 2, 0},
    {"UploadCommitted", kUpload, {}, "batch.committed", "", kNothing, 1, "Complete", 1, 0},

    // The refund takes the accrual's road; the operations without mode share
    // its registration and completion but not its call: direct points at every
    // step, the others where the centre holds the request.
    {"RefundHeldByTheCentre", kRefund, {}, "", "refund", kNothing, 1, "Cancelled", 0, 1},
    {"RefundWritten", kRefund, {}, "online.written", "", kNothing, 1, "Complete", 1, 0},
    {"RedeemHeldByTheCentre", kRedeem, {}, "", "authGift", kNothing, 1, "Cancelled", 0, 1},
    {"DirectRegistered", kDirect, {}, "online.registered", "", kNothing, 1, "Cancelled", 0, 1},
    {"DirectHeldByTheCentre", kDirect, {}, "", "directPoints", kNothing, 1, "Cancelled", 0, 1},
    {"DirectAnswered", kDirect, {}, "online.answered", "", kNothing, 1, "Cancelled", 0, 1},
    {"DirectWritten", kDirect, {}, "online.written", "", kNothing, 1, "Complete", 0, 0},
    {"IssueDealHeldByTheCentre", kIssueDeal, {}, "", "issueDeal", kNothing, 1, "Cancelled", 0, 1},
    // Cardholder data are never reversed: the row keeps the status it was
    // registered with.
    {"CardholderHeldByTheCentre", kCardholder, {}, "", "setCardholder", kNothing, 1, "Error", 0, 0},
    {"CardholderWritten", kCardholder, {}, "online.written", "", kNothing, 1, "Complete", 1, 0},

    // A reversal the centre may have received goes again from the store.
    {"ReverseOnlineRegistered", kReverseOnline, {}, "reversal.registered", "", kNothing, 1, "Cancelled", 0, 1},
    {"ReverseOnlineHeldByTheCentre", kReverseOnline, {}, "", "reverse", kNothing, 1, "Cancelled", 0, 2},
    {"ReverseOnlineAnswered", kReverseOnline, {}, "reversal.answered", "", kNothing, 1, "Cancelled", 0, 2},
    {"ReverseOnlineWritten", kReverseOnline, {}, "reversal.written", "", kNothing, 1, "Cancelled", 0, 1},
    {"ReverseOfflineCommitting", kReverseOffline, {}, "offline.committing", "", kNothing, 1, "Complete", 1, 0},
    {"ReverseOfflineCommitted", kReverseOffline, {}, "offline.committed", "", kNothing, 1, "Cancelled", 0, 1},
    {"ConditionalReverseCommitting", kConditionalReverse, {}, "offline.committing", "", kNothing, 1, "Complete", 1, 0},
    {"ConditionalReverseCommitted", kConditionalReverse, {}, "offline.committed", "", kNothing, 1, "Cancelled", 0, 1},
    {"CancelCancelling", kCancel, {}, "offline.cancelling", "", kNothing, 1, "Complete", 1, 0},
    {"CancelCancelled", kCancel, {}, "offline.cancelled", "", kNothing, 1, "Complete", 1, 0},
    // Not told the cheque closed, the register closes it again.
    {"CloseChequeClosing", kCloseCheque, {}, "cheque.closing", "", {"close-cheque:c1"}, 1, "Complete", 1, 0},
    {"CloseChequeClosed", kCloseCheque, {}, "cheque.closed", "", kNothing, 1, "Complete", 1, 0},
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// What the register was told in the first run: the operations done or kept
// for later, and the reversals done or kept for later.
struct Told
{
    std::set<std::string> operations;
    std::set<std::string> reversals;
};

// Whether the register asked for a reversal in steps, whatever it was told.
bool Reverses(const std::vector<std::string>& steps)
{
    return std::any_of(steps.begin(), steps.end(), [](const std::string& step) {
        return StartsWith(step, "reverse-") || StartsWith(step, "conditional-reverse");
    });
}

class KillNine : public KitWorld, public ::testing::WithParamInterface<KillCase>
{
protected:
    void SetUp() override
    {
        KitWorld::SetUp();
        // A coupon issued is answered with the deal, as the client expects.
        qor_test::CentreReply issued;
        issued.content = "<deal><id>1</id></deal>";
        centre->Script("issueDeal", issued);
    }

    // The first run, killed at the case's point; its output.
    std::string KilledRun(const KillCase& kill)
    {
        if (kill.heldOperation.empty()) {
            const HostRun run = Host(kill.steps, kill.killPoint + ":1");
            EXPECT_EQ(-1, run.status) << "not killed at " << kill.killPoint << "\n" << run.output;
            return run.output;
        }
        if (kill.heldOperation == kSilentCentre) return SilentCentreRun(kill);
        for (const std::string& operation : kill.dropped) {
            qor_test::CentreReply dropped;
            dropped.dropConnection = true;
            centre->Queue(operation, dropped);
        }
        qor_test::CentreReply held;
        held.hold = true;
        centre->Queue(kill.heldOperation, held);
        const std::string output = scratch / "killed.out";
        const pid_t pid = StartHost(kill.steps, output);
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(centre->WaitHeld(1, std::chrono::seconds(60))) << test_support::ReadFile(output);
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        centre->Release();
        return test_support::ReadFile(output);
    }

    // The first run against a silent peer on the centre's port, killed once
    // it has connected; the centre then comes back on the port.
    std::string SilentCentreRun(const KillCase& kill)
    {
        StopCentre();
        std::string output = scratch / "killed.out";
        {
            qor_test::SilentPeer silent(port);
            EXPECT_EQ(port, silent.Port());
            const pid_t pid = StartHost(kill.steps, output);
            EXPECT_GT(pid, 0);
            EXPECT_TRUE(silent.WaitAccepted(1, std::chrono::seconds(60))) << test_support::ReadFile(output);
            ::kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        StartCentre();
        EXPECT_EQ(port, centre->Port()) << centre->Error();
        return test_support::ReadFile(output);
    }

    // A kept offline entry counts once its commit succeeded.
    static Told WhatWasTold(const std::string& output)
    {
        Told told;
        const bool committed = output.find("commit: result 0") != std::string::npos;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            const std::string id = IdOf(line);
            if (id.empty() || line.find(": result ") == std::string::npos) continue;
            const bool success =
                line.find(": result 0,") != std::string::npos || line.find(": result 1,") != std::string::npos;
            const bool kept = line.find("stored kept offline") != std::string::npos;
            if (!success || (kept && !committed)) continue;
            (StartsWith(line, "reverse-") ? told.reversals : told.operations).insert(id);
        }
        if (output.find("conditional-reverse: result 0") != std::string::npos)
            told.reversals.insert(told.operations.begin(), told.operations.end());
        return told;
    }

    // The store's file: the one SQLite database under the data directory.
    std::string StoreFile() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(var.Path())) {
            if (!entry.is_regular_file()) continue;
            char head[16] = {};
            std::ifstream(entry.path(), std::ios::binary).read(head, sizeof head);
            if (std::string(head, 15) == "SQLite format 3") return entry.path();
        }
        return "";
    }
};

TEST_P(KillNine, RestartedKitLosesNothingAndRepeatsNothingAccepted)
{
#ifndef QOR_KILL_POINTS
    GTEST_SKIP() << "built without kill points";
#endif
    const KillCase& kill = GetParam();
    const std::string first = KilledRun(kill);
    SCOPED_TRACE("first run:\n" + first);

    std::vector<std::string> steps = kill.retried;
    steps.insert(steps.end(), {"flush:whole", "wait-empty:30", "rows"});
    const HostRun again = Host(steps);
    ASSERT_EQ(0, again.status) << again.output;
    EXPECT_EQ("queue: empty", again.Line("queue:")) << again.output;
    const std::string store = StoreFile();
    ASSERT_FALSE(store.empty());
    EXPECT_EQ("ok", test_support::Cli(store, "PRAGMA integrity_check;"));

    std::map<std::string, std::string> rows;
    std::istringstream lines(again.output);
    for (std::string line; std::getline(lines, line);)
        if (StartsWith(line, "row ")) rows[IdOf(line)] = line.substr(line.find(": ") + 2);
    EXPECT_EQ(static_cast<size_t>(kill.rows), rows.size()) << again.output;

    std::map<std::string, std::vector<SentTransaction>> sent;
    for (const SentTransaction& transaction : Sent()) sent[transaction.id].push_back(transaction);
    const auto count = [&sent](const std::string& id, const std::string& operation) {
        return std::count_if(sent[id].begin(), sent[id].end(),
                             [&operation](const SentTransaction& message) { return message.operation == operation; });
    };

    // What the register was told must hold: an operation done or delayed is
    // stored and never reversed unless the register asked for it; a reversal
    // done or kept for later ends reversed.
    const Told told = WhatWasTold(first);
    for (const std::string& id : told.operations) {
        EXPECT_EQ(1u, rows.count(id)) << id;
        if (Reverses(kill.steps)) continue;
        EXPECT_NE("Cancelled", rows[id]) << id;
        EXPECT_EQ(0, count(id, "reverse")) << id;
    }
    for (const std::string& id : told.reversals) EXPECT_EQ("Cancelled", rows[id]) << id;

    for (const auto& [id, status] : rows) {
        SCOPED_TRACE(id + " " + status);
        EXPECT_EQ(kill.end, status);
        EXPECT_EQ(kill.batched, count(id, "batchLoad"));
        EXPECT_EQ(kill.reversed, count(id, "reverse"));
        // Sent online at most once; a message sent again is the same
        // transaction.
        EXPECT_LE(sent[id].size() - count(id, "batchLoad") - count(id, "reverse"), 1u);
        for (const SentTransaction& transaction : sent[id]) EXPECT_EQ(sent[id].front().dateTime, transaction.dateTime);
    }
}

INSTANTIATE_TEST_SUITE_P(EachKillPoint, KillNine, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_test
