// The repairs of a terminal's tree at a start: each directory another user
// left in it costs a WAR line, and the start's one deadline bounds them all,
// however many there are; the kit's own directories are closed whatever
// stands beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/kit_entry_removal.h"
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

// Repairs the tree at terminal as a start does, its repairs given time.
void RepairIn(const std::string& terminal, std::chrono::steady_clock::duration time)
{
    const int fd = open(terminal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, fd);
    const RemovalDeadline::duration before = SetRepairTime(time);
    loyalty::RepairTerminalTree(fd, terminal, log4cplus::Logger::getInstance("TerminalTreeProbe"));
    SetRepairTime(before);
    close(fd);
}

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

    test_support::CLogCapture log;
    RepairIn(terminal, row.time);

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

struct OlderTree
{
    const char* name;
    std::chrono::steady_clock::duration time;  // what the start's repairs get
    size_t clutter;                            // empty files beside the kit's directories
};

void PrintTo(const OlderTree& row, std::ostream* out)
{
    *out << row.name;
}

class OlderTreeRepair : public ::testing::TestWithParam<OlderTree>
{};

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A terminal's tree as an earlier kit left it, every directory open to
// every user, beside more names than a listing reads, or with no time left
// to list any: "base" and "log" are closed all the same, and a descriptor
// another user opened on "base" before makes nothing in it any more.
TEST_P(OlderTreeRepair, ClosesTheKitsDirectoriesFirst)
{
    const OlderTree& row = GetParam();
    test_support::CTempDir dir;
    const std::string terminal = dir / "terminal";
    ASSERT_EQ(0, mkdir(terminal.c_str(), 0700));
    for (const char* name : {"base", "log"}) {
        const std::string path = terminal + "/" + name;
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        ASSERT_EQ(0, chmod(path.c_str(), 0777));
    }
    // Another user's names, made as the kit's user: only their count matters.
    for (size_t i = 0; i < row.clutter; ++i) {
        const std::string name = terminal + "/c" + std::to_string(i);
        const int made = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_LE(0, made) << name;
        close(made);
    }
    const int kept = open((terminal + "/base").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, kept);

    test_support::CLogCapture log;
    RepairIn(terminal, row.time);

    EXPECT_EQ(0700u, ModeOf(terminal + "/base")) << log.All();
    EXPECT_EQ(0700u, ModeOf(terminal + "/log")) << log.All();
    EXPECT_EQ(1, log.Count("Директория " + terminal + " просмотрена не вся", kWar)) << log.All();
    if (test_support::CanBecomeNobody()) {
        EXPECT_EQ(0, test_support::RunAsNobody([&] {
                      const int planted = openat(kept, "planted", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                      return planted < 0 ? 0 : 1;
                  }));
        EXPECT_EQ(0, ModeOf(terminal + "/base/planted"));
    }
    close(kept);
}

INSTANTIATE_TEST_SUITE_P(Kestrin, OlderTreeRepair,
                         ::testing::Values(OlderTree{"Cluttered", std::chrono::minutes(2), 3 * kNamesLookedAt},
                                           OlderTree{"OutOfTime", std::chrono::steady_clock::duration::zero(), 0}),
                         [](const ::testing::TestParamInfo<OlderTree>& info) { return std::string(info.param.name); });

}  // namespace
