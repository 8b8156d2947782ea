// Offline operations committed without pause while the host flushes and the
// background pass runs: every one is uploaded, in exactly one accepted batch.
#include <map>
#include <sstream>

#include "KitWorld.h"

namespace e2e_test {
namespace {

using Drain = KitWorld;

TEST_F(Drain, EveryCommittedOperationIsCompleteInExactlyOneBatch)
{
    const int accruals = 40;
    // Background upload is turned on before the drain so that it races the commits too; rows comes
    // after wait-empty, which makes the host exit with 3 if anything still waits after 60 seconds.
    const HostRun run = Host({"bkgnd:on", "drain:" + std::to_string(accruals), "wait-empty:60", "rows"});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ("queue: empty", run.Line("queue:"));
    // Only negative results fail here: a flush that ends at its time limit gives 2, and a later
    // pass takes up the rest.
    EXPECT_EQ("", run.Line("flush: result -")) << run.output;

    std::map<std::string, std::string> rows;
    std::vector<std::string> committed;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 15, "accrue-offline ") == 0) committed.push_back(IdOf(line));
        if (line.compare(0, 4, "row ") == 0) rows[IdOf(line)] = line.substr(line.find(": ") + 2);
        if (line.compare(0, 7, "commit:") == 0) {
            EXPECT_EQ("commit: result 0", line);
        }
    }
    ASSERT_EQ(static_cast<size_t>(accruals), committed.size()) << run.output;

    std::map<std::string, int> batched;
    for (const SentTransaction& item : Sent("batchLoad")) ++batched[item.id];
    // The size catches identifiers uploaded beyond the 40 committed; in the loop, operator[] gives
    // an identifier that is missing an empty status or a count of 0, so its check fails.
    EXPECT_EQ(static_cast<size_t>(accruals), batched.size());
    for (const std::string& id : committed) {
        EXPECT_EQ("Complete", rows[id]) << id;
        EXPECT_EQ(1, batched[id]) << id;
    }
    EXPECT_TRUE(Sent("authPoints").empty());
}

}  // namespace
}  // namespace e2e_test
