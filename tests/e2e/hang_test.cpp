// The kit against a centre that misbehaves, with limits of a second or two:
// one that accepts and never answers, one that answers a byte a second.
// Every road returns its code within its limits, shutdown with the
// background upload on returns, the stored rows end as the crash rules
// leave them (nothing lost, nothing sent twice) and the profile's lock is
// free for the next start. The host's own one-minute watchdog turns a hang
// into a failure.
#include "KitWorld.h"
#include "SilentPeer.h"

#include <algorithm>

namespace e2e_test {
namespace {

enum class Peer
{
    Silent,
    Trickling
};

struct HangCase
{
    const char* name;
    Peer peer;
    std::vector<std::string> steps;
    std::vector<std::string> lines;  // texts the host's output holds, in order
    int status;                      // the host's exit status
    std::vector<std::string> rows;   // the stored rows' statuses afterwards
};

void PrintTo(const HangCase& hang, std::ostream* out)
{
    *out << hang.name;
}

// Ends with the background pass connected (or trickled to) when the host
// finalises: wait-empty gives up, so the host exits with 3.
const std::vector<std::string> kFinalize{"bkgnd:off", "accrue-offline", "commit", "bkgnd:on", "wait-empty:3"};

const HangCase kHangCases[] = {
    {"AccrualSilent", Peer::Silent, {"bkgnd:off", "accrue"}, {"accrue ", ": result 1,"}, 0, {"Delayed"}},
    {"AccrualTrickling", Peer::Trickling, {"bkgnd:off", "accrue"}, {"accrue ", ": result 1,"}, 0, {"Delayed"}},
    // The accrual's answer and its own reversal's are both overdue: the
    // reversal waits for the upload pass, which meets the same centre.
    {"ReversalTrickling",
     Peer::Trickling,
     {"bkgnd:off", "accrue-online", "flush"},
     {"accrue-online ", ": result -509", "flush: result -509"},
     0,
     {"NeedReverse"}},
    {"BatchLoadSilent",
     Peer::Silent,
     {"bkgnd:off", "accrue-offline", "commit", "flush"},
     {"flush: result -481"},
     0,
     {"Delayed"}},
    {"BatchLoadTrickling",
     Peer::Trickling,
     {"bkgnd:off", "accrue-offline", "commit", "flush"},
     {"flush: result -509"},
     0,
     {"Delayed"}},
    // A flush waits for the background pass no longer than its own limit.
    {"FlushBesideABackgroundPassSilent",
     Peer::Silent,
     {"bkgnd:off", "accrue-offline", "commit", "bkgnd:on", "wait-empty:1", "flush"},
     {"flush: result "},
     3,
     {"Delayed"}},
    {"FinalizeSilent", Peer::Silent, kFinalize, {"bkgnd on: result 0"}, 3, {"Delayed"}},
    {"FinalizeTrickling", Peer::Trickling, kFinalize, {"bkgnd on: result 0"}, 3, {"Delayed"}},
};

class Hang : public KitWorld, public ::testing::WithParamInterface<HangCase>
{
protected:
    void SetUp() override
    {
        KitWorld::SetUp();
        if (GetParam().peer == Peer::Silent) {
            silent = std::make_unique<qor_test::SilentPeer>();
            ASSERT_NE(0, silent->Port());
            WriteSettings(silent->Port(), kLimits);
            return;
        }
        qor_test::CentreReply trickled;
        trickled.trickle = true;
        for (const char* operation : {"echo", "authPoints", "batchLoad", "reverse"})
            centre->Script(operation, trickled);
        centre->ScriptPing(trickled);
        WriteSettings(port, kLimits);
    }

    static constexpr Limits kLimits{1, 2, 3};
    std::unique_ptr<qor_test::SilentPeer> silent;
};

TEST_P(Hang, EveryRoadEndsWithinItsLimitsAndLeavesTheProfileFree)
{
    const HangCase& hang = GetParam();
    const HostRun run = Host(hang.steps);
    // Only the answer trickles: the handshake before it must end within the
    // connect limit, on a loaded machine too.
    if (hang.peer == Peer::Trickling && centre->Calls().empty())
        FAIL() << "no request reached the trickling centre: the TLS handshake outlasted the connect limit of a second "
                  "on this machine\n"
               << run.output;
    EXPECT_EQ(hang.status, run.status) << run.output;
    size_t from = 0;
    for (const std::string& line : hang.lines) {
        const size_t at = run.output.find(line, from);
        EXPECT_NE(std::string::npos, at) << "no \"" << line << "\" in\n" << run.output;
        if (at != std::string::npos) from = at + line.size();
    }

    // Started again: the lock is free and the rows are as the rules say.
    const HostRun again = Host({"bkgnd:off", "rows"});
    EXPECT_EQ(0, again.status) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("init: result 0")) << again.output;
    std::vector<std::string> rows;
    for (size_t at = again.output.find("row "); at != std::string::npos; at = again.output.find("row ", at + 1)) {
        const size_t colon = again.output.find(": ", at);
        rows.push_back(again.output.substr(colon + 2, again.output.find('\n', colon) - colon - 2));
    }
    EXPECT_EQ(hang.rows, rows) << again.output;
}

INSTANTIATE_TEST_SUITE_P(Roads, Hang, ::testing::ValuesIn(kHangCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_test
