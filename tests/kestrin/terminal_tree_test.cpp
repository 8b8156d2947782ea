// The repairs of a terminal's tree at a start: each directory another user
// left in it costs a WAR line, and the start's one deadline bounds them all,
// however many there are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/repair_deadline.h"
#include "support/AsNobody.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "terminal_tree.h"

namespace {

const int kWar = log4cplus::WARN_LOG_LEVEL;
const int kPlanted = 200;

struct RepairTime
{
    const char* name;
    std::chrono::steady_clock::duration time;  // what the start's repairs get
    bool inTime;                               // every planted directory is named
};

void PrintTo(const RepairTime& row, std::ostream* out)
{
    *out << row.name;
}

class TerminalTreeRepair : public ::testing::TestWithParam<RepairTime>
{};

// The tree holds many directories of nobody's. In time, each is named once;
// out of time from the first, none is, and the repairs say in a line or
// two about the terminal's directory itself (the set-aside sweep's, the
// look's) that it was not looked at whole.
TEST_P(TerminalTreeRepair, StopsAtTheStartsDeadline)
{
    const RepairTime& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    test_support::CTempDir dir;
    const std::string terminal = dir / "terminal";
    ASSERT_EQ(0, mkdir(terminal.c_str(), 0700));
    for (int i = 0; i < kPlanted; ++i) {
        const std::string planted = terminal + "/d" + std::to_string(i);
        ASSERT_EQ(0, mkdir(planted.c_str(), 0700));
        ASSERT_EQ(0, chown(planted.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)));
    }
    const int fd = open(terminal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, fd);

    test_support::CLogCapture log;
    const RemovalDeadline::duration before = SetRepairTime(row.time);
    loyalty::RepairTerminalTree(fd, terminal, log4cplus::Logger::getInstance("TerminalTreeProbe"));
    SetRepairTime(before);
    close(fd);

    const int named = log.Count(terminal + "/d", kWar);
    const int lines = static_cast<int>(log.TextsAt(kWar).size());
    if (row.inTime) {
        EXPECT_EQ(kPlanted, named) << log.All();
        EXPECT_EQ(kPlanted, lines) << log.All();
        return;
    }
    EXPECT_EQ(0, named) << log.All();
    EXPECT_LE(1, lines) << log.All();
    EXPECT_GE(3, lines) << log.All();
    EXPECT_EQ(lines, log.Count(terminal + " ", kWar)) << log.All();
    EXPECT_EQ(1, log.Count("Директория " + terminal + " просмотрена не вся", kWar)) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Kestrin, TerminalTreeRepair,
                         ::testing::Values(RepairTime{"InTime", std::chrono::minutes(2), true},
                                           RepairTime{"OutOfTime", std::chrono::steady_clock::duration::zero(), false}),
                         [](const ::testing::TestParamInfo<RepairTime>& info) { return std::string(info.param.name); });

}  // namespace
