/*
 * Checks the helpers that cut, join and search C-string paths, and the one that makes a directory
 * tree. Cutting and joining are driven by table rows: each path is copied into a buffer, the
 * helper edits it in place, and the text left there is compared. The directory tests act on the
 * real file system, each under its own temporary directory.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ProcessState.h"
#include "support/TempDir.h"
#include "common/path_utils.h"

namespace {
using test_support::CTempDir;
using test_support::ModeOf;

struct StripRow
{
    const char* path;
    const char* expected;
    // 1 when the path was shortened, 0 when it was left as it stood.
    int result;
};

class StripCases : public testing::TestWithParam<StripRow>
{};

TEST_P(StripCases, CutsAtLastSlash)
{
    // The helper writes into its argument, so a literal can't be passed directly. A row's path may
    // hold at most 63 characters.
    char buffer[64];
    std::strcpy(buffer, GetParam().path);
    EXPECT_EQ(GetParam().result, StripLastPathComponent(buffer)) << GetParam().path;
    EXPECT_STREQ(GetParam().expected, buffer);
}

INSTANTIATE_TEST_SUITE_P(Common, StripCases,
                         testing::Values(StripRow{"/usr/lib/libz.so.1", "/usr/lib", 1}, StripRow{"/lib", "/", 1},
                                         StripRow{"/", "/", 0}, StripRow{"file", "file", 0},
                                         StripRow{"/usr/lib/", "/usr/lib", 1}, StripRow{"ab/c", "ab/", 1},
                                         StripRow{"abc/d", "abc", 1}, StripRow{"", "", 0}));

struct AppendRow
{
    const char* path;
    const char* name;
    const char* expected;
};

class AppendCases : public testing::TestWithParam<AppendRow>
{};

TEST_P(AppendCases, JoinsWithOneSlash)
{
    // AppendPath is given no size, so the buffer must have room for the joined path, not just the
    // first part.
    char buffer[64];
    std::strcpy(buffer, GetParam().path);
    EXPECT_EQ(1, AppendPath(buffer, GetParam().name));
    EXPECT_STREQ(GetParam().expected, buffer);
}

INSTANTIATE_TEST_SUITE_P(Common, AppendCases,
                         testing::Values(AppendRow{"/opt/", "/lib", "/opt/lib"}, AppendRow{"/opt", "lib", "/opt/lib"},
                                         AppendRow{"/opt/", "lib", "/opt/lib"}, AppendRow{"/opt", "/lib", "/opt/lib"},
                                         AppendRow{"", "lib", "lib"}, AppendRow{"", "/lib", "/lib"}));

TEST(PathNames, FileNameAndExtension)
{
    const char* path = "/usr/lib/";
    // A slash at the very end doesn't count as a separator, so the last name keeps it.
    EXPECT_STREQ("lib/", GetFileName(path));
    EXPECT_STREQ("b", GetFileName("a/b"));
    EXPECT_STREQ("name", GetFileName("name"));
    EXPECT_STREQ("/", GetFileName("/"));

    const char* dotted = "/a.b/c";
    EXPECT_EQ(dotted + 2, FindExtension(dotted));
    const char* plain = "/ab/c";
    // With no dot the result is the terminating null, not a null pointer: "/ab/c" has 5
    // characters, hence plain + 5.
    EXPECT_EQ(plain + 5, FindExtension(plain));
    EXPECT_STREQ(".gz", FindExtension("x.tar.gz"));
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    // info is filled only when stat succeeds, so the order of the two conditions matters.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// No level is open to another user to write, whatever the umask.
TEST(MakeDirectories, MakesEveryLevelWritableByItsOwnerAlone)
{
    CTempDir dir;
    {
        // With a zero umask nothing is masked off, so the 0755 checked below has to come from
        // MakeDirectories itself.
        const test_support::CUmask mask(0);
        ASSERT_EQ(0, MakeDirectories(dir / "a/b/c/"));
    }
    for (const char* level : {"a", "a/b", "a/b/c"}) {
        EXPECT_TRUE(IsDirectory(dir / level)) << level;
        EXPECT_EQ(0755u, ModeOf(dir / level)) << level;
    }
}

TEST(MakeDirectories, ExistingDirectoriesKeepTheirMode)
{
    CTempDir dir;
    ASSERT_EQ(0, mkdir((dir / "a").c_str(), 0700));
    ASSERT_EQ(0, MakeDirectories(dir / "a"));
    EXPECT_EQ(0700u, ModeOf(dir / "a"));
    ASSERT_EQ(0, MakeDirectories(dir / "a/b"));
    // Making a child must not change the mode of a parent that was already there.
    EXPECT_EQ(0700u, ModeOf(dir / "a"));
    EXPECT_TRUE(IsDirectory(dir / "a/b"));
}

TEST(MakeDirectories, FileInTheWayFails)
{
    CTempDir dir;
    std::ofstream(dir / "file") << "x";
    // An existing path is a success only if it is a directory.
    EXPECT_EQ(-1, MakeDirectories(dir / "file"));
    EXPECT_EQ(-1, MakeDirectories(dir / "file/"));
    EXPECT_EQ(-1, MakeDirectories(dir / "file/sub/deeper"));
}

TEST(MakeDirectories, RelativePathNeedsItsFirstComponent)
{
    CTempDir dir;
    const test_support::CWorkingDirectory inside(dir.Path());
    ASSERT_TRUE(inside.Entered());
    // Nothing is made while "top" is missing; once it exists, both levels below it are made in one
    // call.
    EXPECT_EQ(-1, MakeDirectories("top/sub"));
    ASSERT_EQ(0, mkdir("top", 0755));
    EXPECT_EQ(0, MakeDirectories("top/sub/leaf"));
    EXPECT_TRUE(IsDirectory(dir / "top/sub/leaf"));
    EXPECT_EQ(0, MakeDirectories("single"));
    EXPECT_TRUE(IsDirectory(dir / "single"));
}

TEST(MakeDirectories, OtherErrorStopsTheWalk)
{
    CTempDir dir;
    // 300 characters exceed the usual 255-byte limit on a file name, so this level fails for a
    // reason other than a missing parent.
    const std::string tooLong(300, 'n');
    EXPECT_EQ(-1, MakeDirectories(dir / "made" + "/" + tooLong + "/below"));
    EXPECT_TRUE(IsDirectory(dir / "made"));  // what was made before stays
}

}  // namespace
