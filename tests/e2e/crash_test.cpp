// The kit killed with SIGKILL at each step of an online operation, an
// offline commit and an upload pass, then started again and run until its
// queue is empty: nothing the register was told is lost, nothing it was told
// succeeded is reversed, and nothing the store knows the centre accepted is
// sent again.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "KitWorld.h"
#include "support/SqliteCli.h"

namespace e2e_test {
namespace {

struct KillCase {
    const char* name;
    std::vector<std::string> steps;    // the first run's
    std::vector<std::string> dropped;  // operations whose next reply drops the connection
    std::string killPoint;             // the host dies at its first pass ...
    std::string heldOperation;         // ... or this test kills it while the centre holds this reply
    bool repeated;    // killed after the centre got the batch, before the store recorded it
    int rows;         // stored operations at the end ...
    const char* end;  // ... each with this status
};

void PrintTo(const KillCase& kill, std::ostream* out) { *out << kill.name; }

// The background pass stays off in the first run, so the kill lands in the
// step the case names.
const std::vector<std::string> kOnline{"bkgnd:off", "accrue"};
const std::vector<std::string> kOffline{"bkgnd:off", "accrue-offline", "accrue-offline", "commit"};
const std::vector<std::string> kUpload{"bkgnd:off", "accrue", "flush"};
// An online accrual whose answer and immediate reversal are both lost: the
// reversal is left to the upload pass.
const std::vector<std::string> kReversal{"bkgnd:off", "accrue-online", "flush"};

const KillCase kCases[] = {
    {"OnlineRegistered", kOnline, {}, "online.registered", "", false, 1, "Cancelled"},
    {"OnlineSending", kOnline, {}, "online.sending", "", false, 1, "Cancelled"},
    {"OnlineHeldByTheCentre", kOnline, {}, "", "authPoints", false, 1, "Cancelled"},
    {"OnlineAnswered", kOnline, {}, "online.answered", "", false, 1, "Cancelled"},
    {"OnlineWritten", kOnline, {}, "online.written", "", false, 1, "Complete"},
    {"OfflineCommitting", kOffline, {}, "offline.committing", "", false, 0, ""},
    {"OfflineCommitted", kOffline, {}, "offline.committed", "", false, 2, "Complete"},
    {"UploadReversalHeldByTheCentre", kReversal, {"authPoints", "reverse"}, "", "reverse", false, 1, "Cancelled"},
    {"UploadStamped", kUpload, {}, "batch.stamped", "", false, 1, "Complete"},
    {"UploadHeldByTheCentre", kUpload, {}, "", "batchLoad", true, 1, "Complete"},
    {"UploadAnswered", kUpload, {}, "batch.answered", "", true, 1, "Complete"},
    {"UploadCommitted", kUpload, {}, "batch.committed", "", false, 1, "Complete"},
};

class KillNine : public KitWorld, public ::testing::WithParamInterface<KillCase> {
protected:
    // The first run, killed at the case's point; its output.
    std::string KilledRun(const KillCase& kill) {
        if (kill.heldOperation.empty()) {
            const HostRun run = Host(kill.steps, kill.killPoint + ":1");
            EXPECT_EQ(-1, run.status) << "not killed at " << kill.killPoint << "\n" << run.output;
            return run.output;
        }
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

    // The store's file: the one SQLite database under the data directory.
    std::string StoreFile() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(var.Path())) {
            if (!entry.is_regular_file()) continue;
            char head[16] = {};
            std::ifstream(entry.path(), std::ios::binary).read(head, sizeof head);
            if (std::string(head, 15) == "SQLite format 3") return entry.path();
        }
        return "";
    }
};

TEST_P(KillNine, RestartedKitLosesNothingAndRepeatsNothingAccepted) {
#ifndef QOR_KILL_POINTS
    GTEST_SKIP() << "built without kill points";
#endif
    const KillCase& kill = GetParam();
    const std::string first = KilledRun(kill);

    const HostRun again = Host({"flush", "wait-empty:30", "rows"});
    ASSERT_EQ(0, again.status) << first << "---\n" << again.output;
    EXPECT_EQ("queue: empty", again.Line("queue:")) << again.output;
    const std::string store = StoreFile();
    ASSERT_FALSE(store.empty());
    EXPECT_EQ("ok", test_support::Cli(store, "PRAGMA integrity_check;"));

    std::map<std::string, std::string> rows;
    std::istringstream lines(again.output);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 4, "row ") == 0) rows[IdOf(line)] = line.substr(line.find(": ") + 2);

    // What the register was told in the first run must hold: an accrual's
    // success or delay, and a commit's success for every kept accrual.
    const bool committed = first.find("commit: result 0") != std::string::npos;
    std::set<std::string> promised;
    std::istringstream told(first);
    for (std::string line; std::getline(told, line);) {
        if (line.compare(0, 7, "accrue") != 0) continue;
        const bool offline = line.compare(0, 15, "accrue-offline ") == 0;
        const bool success = line.find(": result 0,") != std::string::npos || line.find(": result 1,") != std::string::npos;
        if (offline ? committed : success) promised.insert(IdOf(line));
    }
    EXPECT_EQ(static_cast<size_t>(kill.rows), rows.size()) << again.output;
    for (const std::string& id : promised) EXPECT_EQ("Complete", rows[id]) << id << "\n" << first;

    std::map<std::string, std::vector<SentTransaction>> sent;
    for (const SentTransaction& transaction : Sent()) sent[transaction.id].push_back(transaction);
    for (const auto& [id, status] : rows) {
        SCOPED_TRACE(id + " " + status);
        int online = 0, batched = 0, reversed = 0;
        for (const SentTransaction& transaction : sent[id]) {
            online += transaction.operation == "authPoints";
            batched += transaction.operation == "batchLoad";
            reversed += transaction.operation == "reverse";
            // A message sent again is the same transaction.
            EXPECT_EQ(sent[id].front().dateTime, transaction.dateTime);
        }
        EXPECT_LE(online, 1);
        EXPECT_EQ(kill.end, status);
        if (status == "Complete") {
            EXPECT_EQ(0, reversed);
            EXPECT_EQ(kill.repeated ? 2 : 1, batched);
        } else {
            // Only an operation the register never saw succeed goes back.
            EXPECT_EQ("Cancelled", status);
            EXPECT_EQ(0u, promised.count(id));
            EXPECT_EQ(0, batched);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachKillPoint, KillNine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_test
