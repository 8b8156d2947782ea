// What another user had in a directory given to one user goes, whole and
// under its own name, into a directory of root's alone beside it, made at
// the first entry taken, at the path it had below the directory.
#include "roots_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "entry_aside.h"
#include "support/TempDir.h"

namespace {

using qor_repair::HeldFd;
using qor_repair::kDirectoryFlags;
using qor_repair::RootsAside;

struct stat Status(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return st;
}

void ExpectRootsAlone(const std::string& path)
{
    const struct stat st = Status(path);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
    EXPECT_EQ(0u, st.st_uid) << path;
    EXPECT_EQ(0700u, st.st_mode & 07777) << path;
}

TEST(RootsAside, TakesEachEntryWholeToItsPathBesideTheDirectory)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    test_support::CTempDir location;
    const std::string terminal = location / "1";
    ASSERT_EQ(0, mkdir(terminal.c_str(), 0700));
    ASSERT_EQ(0, mkdir((terminal + "/base").c_str(), 0700));
    ASSERT_EQ(0, mkdir((terminal + "/base/sub").c_str(), 0700));
    location.Write("1/base/sub/rows", "rows");
    location.Write("1/theirs", "theirs");
    const ino_t rows = Status(terminal + "/base/sub/rows").st_ino;
    const HeldFd locationFd(open(location.Path().c_str(), kDirectoryFlags));
    const HeldFd subFd(open((terminal + "/base/sub").c_str(), kDirectoryFlags));
    const HeldFd terminalFd(open(terminal.c_str(), kDirectoryFlags));
    ASSERT_GE(subFd.Get(), 0);

    RootsAside aside(locationFd.Get(), location.Path(), "1", "20261217093000");
    EXPECT_EQ("", aside.Path());
    const std::string taken =
        aside.Take(subFd.Get(), terminal + "/base/sub", "rows", Status(terminal + "/base/sub/rows"), "another user's");
    const std::string made = location / "1.older-20261217093000";
    EXPECT_EQ(made, aside.Path());
    EXPECT_EQ(made + "/base/sub/rows", taken);
    EXPECT_EQ(rows, Status(taken).st_ino);
    EXPECT_EQ("rows", test_support::ReadFile(taken));
    EXPECT_NE(0, access((terminal + "/base/sub/rows").c_str(), F_OK));
    for (const std::string& directory : {made, made + "/base", made + "/base/sub"}) ExpectRootsAlone(directory);
    // One aside for the run, whatever depth the next entry stands at.
    EXPECT_EQ(made + "/theirs",
              aside.Take(terminalFd.Get(), terminal, "theirs", Status(terminal + "/theirs"), "another user's"));

    // Another run of the same second takes a name of its own.
    location.Write("1/late", "late");
    RootsAside second(locationFd.Get(), location.Path(), "1", "20261217093000");
    const std::string late =
        second.Take(terminalFd.Get(), terminal, "late", Status(terminal + "/late"), "another user's");
    EXPECT_NE(made, second.Path());
    EXPECT_EQ(0u, second.Path().rfind(made + "-", 0)) << second.Path();
    EXPECT_EQ(second.Path() + "/late", late);
}

}  // namespace
