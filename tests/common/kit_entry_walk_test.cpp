// Another local user against the directories the kit makes and writes into:
// a link planted in the path, another user's directory in a shared one, and
// a directory swapped while the kit walks down. Each leaves every file
// outside the kit's tree as it was. Root's own links in root's own
// directories, as a site links its data directory to another partition, are
// followed as the kernel follows them.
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
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/kit_entry_walk.h"
#include "prepared_log_file.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {
using test_support::CanBecomeNobody;
using test_support::CTempDir;
using test_support::RunAsNobody;

// Below the shared directory, as a host's log path below the profile.
const char kLogPath[] = "7/demo/1/log/x.log";

// The owner as the kit names it.
std::string Nobody()
{
    return "nobody";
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

struct PathPlant
{
    const char* name;
    // Plants something in shared on the way to kLogPath.
    std::function<void(const std::string& shared, const std::string& victim)> plant;
    const char* refused;  // the directory refused, below shared
    const char* problem;  // its problem, after its path
    bool needsRoot;
};

void PrintTo(const PathPlant& plant, std::ostream* out)
{
    *out << plant.name;
}

class PlantedInThePath : public SharedDirectory, public ::testing::WithParamInterface<PathPlant>
{};

TEST_P(PlantedInThePath, IsRefusedAndNothingOutsideChanges)
{
    const PathPlant& row = GetParam();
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
    // The kit's own link, but in a directory that others may write without
    // the sticky bit: any user could have put it there.
    ::testing::Values(PathPlant{"OwnLinkWhereOthersMayWrite",
                                [](const std::string& shared, const std::string& victim) {
                                    ASSERT_EQ(0, mkdir((shared + "/7").c_str(), 0777));
                                    ASSERT_EQ(0, chmod((shared + "/7").c_str(), 0777));
                                    ASSERT_EQ(0, symlink(victim.c_str(), (shared + "/7/demo").c_str()));
                                },
                                "7/demo", "символическая ссылка (", false},
                      // The link sits in the other user's own directory: the kernel's link
                      // protection does not cover it.
                      PathPlant{"LinkInAnotherUsersDirectory",
                                [](const std::string& shared, const std::string& victim) {
                                    ASSERT_EQ(0, RunAsNobody([&] {
                                                  return mkdir((shared + "/7").c_str(), 0755) == 0 &&
                                                                 symlink(victim.c_str(),
                                                                         (shared + "/7/demo").c_str()) == 0
                                                             ? 0
                                                             : 1;
                                              }));
                                },
                                "7", "принадлежит другому пользователю (владелец ", true},
                      // Root could make what it likes inside; nothing is made there.
                      PathPlant{"AnotherUsersEmptyDirectory",
                                [](const std::string& shared, const std::string&) {
                                    ASSERT_EQ(0, mkdir((shared + "/7").c_str(), 0777));
                                    ASSERT_EQ(0, chmod((shared + "/7").c_str(), 01777));
                                    ASSERT_EQ(0, RunAsNobody([&] {
                                                  return mkdir((shared + "/7/demo").c_str(), 0755) == 0 ? 0 : 1;
                                              }));
                                },
                                "7/demo", "принадлежит другому пользователю (владелец ", true}),
    [](const ::testing::TestParamInfo<PathPlant>& info) { return std::string(info.param.name); });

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

// A link at name below tree; a target that starts with '/' is taken below
// tree too.
void Link(const std::string& tree, const std::string& name, const std::string& target)
{
    const std::string to = target[0] == '/' ? tree + target : target;
    ASSERT_EQ(0, symlink(to.c_str(), (tree + "/" + name).c_str()));
}

// Root's links, as a site whose data or log directory is a link to another
// partition: "real/deep/a" and "real/deep/x" are where they lead, "links"
// holds them, and "links/x" is where ".." after a link would go if it were
// taken by name.
class LinkOnThePath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, chmod(tree.Path().c_str(), 0755));
        for (const char* directory : {"real", "real/deep", "real/deep/a", "real/deep/x", "links", "links/x"})
            ASSERT_EQ(0, mkdir((tree / directory).c_str(), 0755));
    }

    // Whether fd is open on the directory at name, below the tree.
    bool IsOpenOn(int fd, const std::string& name) const
    {
        struct stat open, expected;
        return fstat(fd, &open) == 0 && stat((tree / name).c_str(), &expected) == 0 && open.st_dev == expected.st_dev &&
               open.st_ino == expected.st_ino;
    }

    CTempDir tree;
};

struct FollowedLinks
{
    const char* name;
    mode_t linksMode;                                        // of the directory holding the links
    std::vector<std::pair<const char*, const char*>> links;  // name below "links", target
    const char* walked;                                      // below the tree
    const char* reached;
};

void PrintTo(const FollowedLinks& row, std::ostream* out)
{
    *out << row.name;
}

class RootsLink : public LinkOnThePath, public ::testing::WithParamInterface<FollowedLinks>
{};

TEST_P(RootsLink, IsFollowedToWhereTheKernelGoes)
{
    const FollowedLinks& row = GetParam();
    ASSERT_EQ(0, chmod((tree / "links").c_str(), row.linksMode));
    for (const auto& link : row.links) Link(tree.Path(), std::string("links/") + link.first, link.second);

    std::string problem;
    const int fd = OpenOwnDirectory(tree / row.walked, &problem);
    ASSERT_GE(fd, 0) << problem;
    EXPECT_TRUE(IsOpenOn(fd, row.reached));
    close(fd);
    const int made = MakeOwnDirectory(tree / row.walked + "/made", 01750, &problem);
    ASSERT_GE(made, 0) << problem;
    EXPECT_TRUE(IsOpenOn(made, row.reached + std::string("/made")));
    struct stat info;
    EXPECT_TRUE(fstat(made, &info) == 0 && (info.st_mode & 07777) == 01750);
    close(made);
    // Named for a library that refuses every link on the way.
    EXPECT_EQ(tree / row.reached + std::string("/qor.db3"), PathWithoutLinks(tree / row.walked + "/qor.db3", &problem));
}

INSTANTIATE_TEST_SUITE_P(
    Common, RootsLink,
    ::testing::Values(
        FollowedLinks{"AbsoluteTarget", 0755, {{"l", "/real/deep/a"}}, "links/l", "real/deep/a"},
        FollowedLinks{"RelativeTargetWithDotDot", 0755, {{"l", "../real/deep/a"}}, "links/l", "real/deep/a"},
        // ".." after a link, in the path and in a target, is the parent of
        // where the link led.
        FollowedLinks{"DotDotAfterALink", 0755, {{"l", "../real/deep/a"}}, "links/l/../x", "real/deep/x"},
        FollowedLinks{
            "DotDotInATargetAfterALink", 0755, {{"l", "../real/deep/a"}, {"m", "l/../x"}}, "links/m", "real/deep/x"}),
    [](const ::testing::TestParamInfo<FollowedLinks>& info) { return std::string(info.param.name); });

struct OpenWay
{
    const char* name;
    std::vector<std::pair<const char*, mode_t>> modes;  // below the tree, its mode
    const char* above;                                  // what the walk names, below the tree; empty for none
};

void PrintTo(const OpenWay& row, std::ostream* out)
{
    *out << row.name;
}

class DirectoryOthersMayRenameIn : public LinkOnThePath, public ::testing::WithParamInterface<OpenWay>
{};

// Through root's link to "real/deep/a": the nearest directory above it that
// lets others rename what stands in it is named where it lies.
TEST_P(DirectoryOthersMayRenameIn, IsNamedWhereTheWayLies)
{
    const OpenWay& row = GetParam();
    Link(tree.Path(), "links/l", "../real/deep/a");
    for (const auto& directory : row.modes)
        ASSERT_EQ(0, chmod((tree / directory.first).c_str(), directory.second)) << directory.first;

    std::string problem;
    std::string above = "unset";
    const int fd = OpenOwnDirectory(tree / "links/l", &problem, &above);
    ASSERT_GE(fd, 0) << problem;
    EXPECT_TRUE(IsOpenOn(fd, "real/deep/a"));
    close(fd);
    EXPECT_EQ(*row.above == '\0' ? "" : tree / row.above, above);
}

INSTANTIATE_TEST_SUITE_P(Common, DirectoryOthersMayRenameIn,
                         ::testing::Values(OpenWay{"None", {}, ""}, OpenWay{"OpenToAll", {{"real", 0777}}, "real"},
                                           OpenWay{"ItsGroupMayWrite", {{"real", 0775}}, "real"},
                                           OpenWay{
                                               "TheNearestOfTwo", {{"real", 0777}, {"real/deep", 0757}}, "real/deep"},
                                           // Another user renames nothing of root's in a sticky one.
                                           OpenWay{"Sticky", {{"real", 01777}}, ""},
                                           // Not above it: the caller judges the directory itself.
                                           OpenWay{"TheDirectoryItself", {{"real/deep/a", 0777}}, ""}),
                         [](const ::testing::TestParamInfo<OpenWay>& info) { return std::string(info.param.name); });

TEST_F(LinkOnThePath, FortyLinksAreFollowedAndNoMore)
{
    // links/l1 -> l2 -> ... -> l40 -> the directory; l0 -> l1 makes 41.
    for (int i = 0; i < 40; ++i) Link(tree.Path(), "links/l" + std::to_string(i), "l" + std::to_string(i + 1));
    Link(tree.Path(), "links/l40", "/real/deep/a");
    std::string problem;
    const int fd = OpenOwnDirectory(tree / "links/l1", &problem);
    ASSERT_GE(fd, 0) << problem;
    EXPECT_TRUE(IsOpenOn(fd, "real/deep/a"));
    close(fd);

    EXPECT_EQ(-1, OpenOwnDirectory(tree / "links/l0", &problem));
    EXPECT_EQ(tree / "links/l40 ведёт через слишком много символических ссылок (больше 40)", problem);
    Link(tree.Path(), "links/loop", "loop");
    EXPECT_EQ(-1, MakeOwnDirectory(tree / "links/loop/made", 0755, &problem));
    EXPECT_EQ(tree / "links/loop ведёт через слишком много символических ссылок (больше 40)", problem);
}

struct RefusedLink
{
    const char* name;
    // Plants what leads from "links/l" to "real/deep/a", below tree.
    std::function<void(const std::string& tree)> plant;
    const char* refused;  // below the tree
    const char* problem;  // its problem, after its path
    bool needsRoot;
};

void PrintTo(const RefusedLink& row, std::ostream* out)
{
    *out << row.name;
}

class NotRootsOwnLink : public LinkOnThePath, public ::testing::WithParamInterface<RefusedLink>
{};

TEST_P(NotRootsOwnLink, IsRefusedAndNothingIsMadeWhereItLeads)
{
    const RefusedLink& row = GetParam();
    if (row.needsRoot && !CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    row.plant(tree.Path());

    std::string problem;
    EXPECT_EQ(-1, OpenOwnDirectory(tree / "links/l", &problem));
    EXPECT_EQ(0u, problem.find(tree / row.refused + " " + row.problem)) << problem;
    EXPECT_EQ(-1, MakeOwnDirectory(tree / "links/l/made", 0755, &problem));
    EXPECT_FALSE(std::filesystem::exists(tree / "real/deep/a/made"));
    EXPECT_EQ("", PathWithoutLinks(tree / "links/l/qor.db3", &problem));
    EXPECT_EQ(0u, problem.find(tree / row.refused + " " + row.problem)) << problem;
}

// As the user nobody: 0 when action returned true.
int AsNobody(const std::function<bool()>& action)
{
    return RunAsNobody([&] { return action() ? 0 : 1; });
}

INSTANTIATE_TEST_SUITE_P(
    Common, NotRootsOwnLink,
    ::testing::Values(RefusedLink{"InADirectoryOthersMayWrite",
                                  [](const std::string& tree) {
                                      ASSERT_EQ(0, chmod((tree + "/links").c_str(), 0777));
                                      Link(tree, "links/l", "/real/deep/a");
                                  },
                                  "links/l", "символическая ссылка (", false},
                      // Sticky or not: another user may make a link at
                      // the name first.
                      RefusedLink{"InAStickyDirectoryOpenToAll",
                                  [](const std::string& tree) {
                                      ASSERT_EQ(0, chmod((tree + "/links").c_str(), 01777));
                                      Link(tree, "links/l", "/real/deep/a");
                                  },
                                  "links/l", "символическая ссылка (", false},
                      RefusedLink{"InADirectoryItsGroupMayWrite",
                                  [](const std::string& tree) {
                                      ASSERT_EQ(0, chmod((tree + "/links").c_str(), 0775));
                                      Link(tree, "links/l", "/real/deep/a");
                                  },
                                  "links/l", "символическая ссылка (", false},
                      RefusedLink{"OfAnotherUserInAStickyDirectory",
                                  [](const std::string& tree) {
                                      ASSERT_EQ(0, chmod((tree + "/links").c_str(), 01777));
                                      ASSERT_EQ(0, AsNobody([&] {
                                                    return symlink((tree + "/real/deep/a").c_str(),
                                                                   (tree + "/links/l").c_str()) == 0;
                                                }));
                                  },
                                  "links/l", "символическая ссылка (владелец ", true},
                      // What a followed link leads to is walked the same way.
                      RefusedLink{"InTheTargetOfAFollowedOne",
                                  [](const std::string& tree) {
                                      ASSERT_EQ(0, mkdir((tree + "/open").c_str(), 0777));
                                      ASSERT_EQ(0, chmod((tree + "/open").c_str(), 0777));
                                      Link(tree, "open/m", "/real/deep/a");
                                      Link(tree, "links/l", "/open/m");
                                  },
                                  "open/m", "символическая ссылка (", false},
                      RefusedLink{"TargetBelowAnotherUsersDirectoryInASharedOne",
                                  [](const std::string& tree) {
                                      ASSERT_EQ(0, mkdir((tree + "/shared").c_str(), 0777));
                                      ASSERT_EQ(0, chmod((tree + "/shared").c_str(), 01777));
                                      ASSERT_EQ(0, AsNobody([&] {
                                                    return mkdir((tree + "/shared/7").c_str(), 0755) == 0 &&
                                                           mkdir((tree + "/shared/7/a").c_str(), 0755) == 0;
                                                }));
                                      Link(tree, "links/l", "../shared/7/a");
                                  },
                                  "shared/7", "принадлежит другому пользователю (владелец ", true}),
    [](const ::testing::TestParamInfo<RefusedLink>& info) { return std::string(info.param.name); });

// A site's data directory below a directory of root's that its group may
// write, the group holding another user, with no directory open to all above
// it (the build tree, not the system's temporary directory). Root's own
// directories below it are used; once that user has moved them aside and
// made its own in their place, the walk stops at that user's directory.
TEST(GroupWritableDirectory, AnotherUsersDirectoryBelowItIsRefused)
{
    if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir site(QOR_LOCALSTATEDIR);
    if (!test_support::OpenToNobodysGroup(site.Path())) GTEST_SKIP() << "nobody cannot reach " << site.Path();
    const std::string data = site / "var/lib/qor";
    std::string problem;
    const int fd = MakeOwnDirectory(data, 0755, &problem);
    ASSERT_GE(fd, 0) << problem;
    close(fd);

    ASSERT_EQ(0, RunAsNobody([&] {
                  return rename((site / "var").c_str(), (site / "var.hidden").c_str()) == 0 &&
                                 mkdir((site / "var").c_str(), 0755) == 0 &&
                                 mkdir((site / "var/lib").c_str(), 0755) == 0
                             ? 0
                             : 1;
              }));
    EXPECT_EQ(-1, MakeOwnDirectory(data, 0755, &problem));
    EXPECT_EQ(site / "var" + " принадлежит другому пользователю (владелец " + Nobody() + ", права 0755)", problem);
    EXPECT_FALSE(std::filesystem::exists(data));
}

}  // namespace
