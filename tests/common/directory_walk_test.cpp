// Another local user against the directories the kit makes and writes into:
// a link planted in the path, another user's directory in a shared one, and
// a directory swapped while the kit walks down. Each leaves every file
// outside the kit's tree as it was.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/directory_walk.h"
#include "common/log_config.h"
#include "support/AsNobody.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {
using test_support::CanBecomeNobody;
using test_support::CTempDir;
using test_support::RunAsNobody;

// Below the shared directory, as a host's log path below the profile.
const char kLogPath[] = "7/demo/1/log/x.log";

std::string Nobody()
{
    return std::to_string(getpwnam("nobody")->pw_uid);
}

// Every entry below directory with its owner, mode and content.
std::map<std::string, std::string> Snapshot(const std::string& directory)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        struct stat info;
        lstat(entry.path().c_str(), &info);
        std::string text = std::to_string(info.st_uid) + " " + std::to_string(info.st_mode);
        if (S_ISREG(info.st_mode)) text += " " + test_support::ReadFile(entry.path());
        entries[entry.path().string()] = text;
    }
    return entries;
}

// A directory the kit shares with every local user, as its data directory,
// and a victim tree elsewhere, which root owns: "1/log" with a file.
class SharedDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, chmod(tree.Path().c_str(), 0755));
        ASSERT_EQ(0, mkdir(Shared().c_str(), 0777));
        ASSERT_EQ(0, chmod(Shared().c_str(), 01777));
        ASSERT_EQ(0, mkdir((victim / "1").c_str(), 0755));
        ASSERT_EQ(0, mkdir((victim / "1/log").c_str(), 0755));
        ASSERT_EQ(0, chmod(victim.Path().c_str(), 0755));
        victim.Write("1/log/other.log", "root's own");
        ASSERT_EQ(0, chmod((victim / "1/log/other.log").c_str(), 0600));
        before = Snapshot(victim.Path());
    }

    std::string Shared() const { return tree / "shared"; }

    CTempDir tree;
    CTempDir victim;
    std::map<std::string, std::string> before;
};

struct Plant
{
    const char* name;
    // Plants something in shared on the way to kLogPath.
    std::function<void(const std::string& shared, const std::string& victim)> plant;
    const char* refused;  // the directory refused, below shared
    const char* problem;  // its problem, after its path
    bool needsRoot;
};

void PrintTo(const Plant& plant, std::ostream* out)
{
    *out << plant.name;
}

class PlantedInThePath : public SharedDirectory, public ::testing::WithParamInterface<Plant>
{};

TEST_P(PlantedInThePath, IsRefusedAndNothingOutsideChanges)
{
    const Plant& row = GetParam();
    if (row.needsRoot && !CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    row.plant(Shared(), victim.Path());

    std::string problem;
    EXPECT_FALSE(PrepareLogFile(Shared() + "/" + kLogPath, &problem));
    EXPECT_EQ(0u, problem.find("директория " + Shared() + "/" + row.refused + " " + row.problem)) << problem;
    EXPECT_EQ(-1, MakeOwnDirectory(Shared() + "/7/demo/1/log", 01777, &problem));
    EXPECT_EQ(before, Snapshot(victim.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Common, PlantedInThePath,
    ::testing::Values(Plant{"OwnLink",
                            [](const std::string& shared, const std::string& victim) {
                                ASSERT_EQ(0, mkdir((shared + "/7").c_str(), 01777));
                                ASSERT_EQ(0, symlink(victim.c_str(), (shared + "/7/demo").c_str()));
                            },
                            "7/demo", "символическая ссылка (", false},
                      // The link sits in the other user's own directory: the kernel's link
                      // protection does not cover it.
                      Plant{"LinkInAnotherUsersDirectory",
                            [](const std::string& shared, const std::string& victim) {
                                ASSERT_EQ(0, RunAsNobody([&] {
                                              return mkdir((shared + "/7").c_str(), 0755) == 0 &&
                                                             symlink(victim.c_str(), (shared + "/7/demo").c_str()) == 0
                                                         ? 0
                                                         : 1;
                                          }));
                            },
                            "7", "принадлежит другому пользователю (владелец ", true},
                      // Root could make what it likes inside; nothing is made there.
                      Plant{"AnotherUsersEmptyDirectory",
                            [](const std::string& shared, const std::string&) {
                                ASSERT_EQ(0, mkdir((shared + "/7").c_str(), 0777));
                                ASSERT_EQ(0, chmod((shared + "/7").c_str(), 01777));
                                ASSERT_EQ(0, RunAsNobody([&] {
                                              return mkdir((shared + "/7/demo").c_str(), 0755) == 0 ? 0 : 1;
                                          }));
                            },
                            "7/demo", "принадлежит другому пользователю (владелец ", true}),
    [](const ::testing::TestParamInfo<Plant>& info) { return std::string(info.param.name); });

TEST_F(SharedDirectory, AnotherUsersDirectoryIsNamedWithItsOwnerAndMode)
{
    if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, RunAsNobody([&] { return mkdir((Shared() + "/7").c_str(), 0750) == 0 ? 0 : 1; }));
    std::string problem;
    EXPECT_EQ(-1, OpenOwnDirectory(Shared() + "/7", &problem));
    EXPECT_EQ(Shared() + "/7 принадлежит другому пользователю (владелец " + Nobody() + ", права 0750)", problem);
}

// The other user swaps two directories (renameat2 with RENAME_EXCHANGE) over
// and over while the kit makes its log file below them: one holds the path
// the kit expects, the other a link to the victim tree.
struct Race
{
    const char* name;
    mode_t sharedMode;
    // Made before the swapping starts: by root (the kit's own tree), then
    // by nobody (a return of 0 is success).
    std::function<void(const std::string& shared)> asRoot;
    std::function<int(const std::string& shared, const std::string& victim)> asNobody;
    const char* first;  // the two swapped, below shared
    const char* second;
};

void PrintTo(const Race& race, std::ostream* out)
{
    *out << race.name;
}

class ExchangeRace : public SharedDirectory, public ::testing::WithParamInterface<Race>
{};

TEST_P(ExchangeRace, NeverReachesOutsideTheTree)
{
    const Race& row = GetParam();
    if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    test_support::CWatchdog watchdog("the exchange race", std::chrono::seconds(60));
    ASSERT_EQ(0, chmod(Shared().c_str(), row.sharedMode));
    if (row.asRoot) row.asRoot(Shared());
    ASSERT_EQ(0, RunAsNobody([&] { return row.asNobody(Shared(), victim.Path()); }));

    int started[2];
    ASSERT_EQ(0, pipe(started));
    const std::string first = Shared() + "/" + row.first;
    const std::string second = Shared() + "/" + row.second;
    const pid_t swapper = test_support::StartAsNobody([&] {
        close(started[0]);
        for (bool told = false;; told = true) {
            if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0) return 1;
            if (!told && write(started[1], "s", 1) != 1) return 2;
        }
    });
    ASSERT_GT(swapper, 0);
    close(started[1]);
    char byte = 0;
    ASSERT_EQ(1, read(started[0], &byte, 1)) << "the other user could not swap";
    close(started[0]);

    for (int attempt = 0; attempt < 300; ++attempt) {
        std::string problem;
        PrepareLogFile(Shared() + "/" + kLogPath, &problem);
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(before, Snapshot(victim.Path()));
}

INSTANTIATE_TEST_SUITE_P(Common, ExchangeRace,
                         ::testing::Values(
                             // The other user's own directory in the kit's sticky one: refused
                             // whatever it holds at the moment.
                             Race{"InAnotherUsersDirectory", 01777, nullptr,
                                  [](const std::string& shared, const std::string& victim) {
                                      std::error_code error;
                                      std::filesystem::create_directories(shared + "/7/demo/1/log", error);
                                      std::filesystem::create_directories(shared + "/7/other", error);
                                      if (error || chmod((shared + "/7").c_str(), 0755) != 0) return 1;
                                      return symlink((victim + "/1").c_str(), (shared + "/7/other/1").c_str()) == 0 ? 0
                                                                                                                    : 2;
                                  },
                                  "7/demo", "7/other"},
                             // Left open to all without the sticky bit by an older kit, the kit's
                             // own directory can be swapped: each one walked is held open.
                             Race{"OfTheKitsOwnDirectory", 0777,
                                  [](const std::string& shared) {
                                      std::string problem;
                                      const int fd = MakeOwnDirectory(shared + "/7/demo/1/log", 01777, &problem);
                                      ASSERT_GE(fd, 0) << problem;
                                      close(fd);
                                  },
                                  [](const std::string& shared, const std::string& victim) {
                                      if (mkdir((shared + "/evil").c_str(), 0755) != 0) return 1;
                                      return symlink(victim.c_str(), (shared + "/evil/demo").c_str()) == 0 ? 0 : 2;
                                  },
                                  "7", "evil"}),
                         [](const ::testing::TestParamInfo<Race>& info) { return std::string(info.param.name); });

}  // namespace
