// The file finder over a small real tree: masks, kinds of entry, ages,
// subdirectories, and the failures it reports.
#include "file_finder.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <vector>

#include "archive_check.h"
#include "log_levels.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using fennow_test::SetModifyTime;
using test_support::CTempDir;

namespace {

typedef std::vector<std::string> Names;

// plain, a.txt, .x.log, a.b.log, ab.log, logs/deep.txt, sub.d/c.txt,
// sub.d/inner.d/d.txt
class FileFinderTree : public ::testing::Test
{
protected:
    // Directories are made before the files that go into them. A failed ASSERT leaves SetUp, and
    // gtest then skips the test body.
    void SetUp() override
    {
        for (const char* name : {"plain", "a.txt", ".x.log", "a.b.log", "ab.log"}) tree.Write(name, "x");
        ASSERT_EQ(0, mkdir((tree / "logs").c_str(), 0755));
        ASSERT_EQ(0, mkdir((tree / "sub.d").c_str(), 0755));
        ASSERT_EQ(0, mkdir((tree / "sub.d/inner.d").c_str(), 0755));
        for (const char* name : {"logs/deep.txt", "sub.d/c.txt", "sub.d/inner.d/d.txt"}) tree.Write(name, "x");
    }

    // Only the directory is set, so each search starts from the finder's defaults and a test
    // states just the settings it changes.
    CFileFinder Finder() const
    {
        CFileFinder finder;
        finder.SetDirectory(tree.Path());
        return finder;
    }

    // gtest builds a new fixture for each test, so a test may delete entries or change their times
    // without disturbing the others.
    CTempDir tree;
};

// One search and its full result. The names in expected are relative to the searched directory and
// stand in the order Find must return them.
struct SearchRow
{
    const char* what;
    Names masks;  // none: the default "*.*"
    bool files;
    bool directories;
    bool dots;
    bool recursive;
    Names expected;
};

// Whole lists are compared, so order, duplicates and extra names all count. The default mask
// passes over "plain" and "logs", which have no dot. In the recursive row logs/deep.txt matches
// "*.txt" and is still not expected, because the search goes down only into sub.d and
// sub.d/inner.d.
TEST_F(FileFinderTree, FindsWhatTheRulesAsk)
{
    const std::vector<SearchRow> rows = {
        {"default mask: names with a dot",
         {},
         true,
         true,
         false,
         false,
         {".x.log", "a.b.log", "a.txt", "ab.log", "sub.d"}},
        {"two dots", {"*.*.log"}, true, false, false, false, {".x.log", "a.b.log"}},
        {"a name matching two masks is listed once, in byte order",
         {"a.*", "*.log"},
         true,
         false,
         false,
         false,
         {".x.log", "a.b.log", "a.txt", "ab.log"}},
        {"directories with dots", {"*"}, false, true, true, false, {".", "..", "logs", "sub.d"}},
        {"directories without dots", {"*"}, false, true, false, false, {"logs", "sub.d"}},
        {"dots need directories", {"*"}, false, false, true, false, {}},
        {"recursive: only dotted subdirectories",
         {"*.txt"},
         true,
         false,
         false,
         true,
         {"a.txt", "sub.d/c.txt", "sub.d/inner.d/d.txt"}},
        {"recursive directories", {"*.d"}, false, true, false, true, {"sub.d", "sub.d/inner.d"}},
    };
    for (const SearchRow& row : rows) {
        CFileFinder finder = Finder();
        // A row without masks adds none, which leaves the default in force.
        for (const std::string& mask : row.masks) finder.AddMask(mask);
        finder.SetFindFiles(row.files);
        finder.SetFindDirectories(row.directories);
        finder.SetFindDots(row.dots);
        finder.SetRecursive(row.recursive);
        Names found;
        std::string error;
        // EXPECT instead of ASSERT lets the remaining rows run after one fails; row.what tells
        // which one it was.
        EXPECT_EQ(0, finder.Find(found, &error)) << row.what << ": " << error;
        EXPECT_EQ(row.expected, found) << row.what;
    }
}

// Were "*.*.log" still in force, only .x.log and a.b.log would be found; a.txt and ab.log show
// that the default is back.
TEST_F(FileFinderTree, ResetMasksBringsBackTheDefault)
{
    CFileFinder finder = Finder();
    finder.AddMask("*.*.log");
    finder.ResetMasks();
    // The default mask also matches sub.d, so directories are switched off to leave only files in
    // the result.
    finder.SetFindDirectories(false);
    Names found;
    ASSERT_EQ(0, finder.Find(found));
    EXPECT_EQ((Names{".x.log", "a.b.log", "a.txt", "ab.log"}), found);
}

TEST_F(FileFinderTree, TakesOnlyWhatTheFilterAccepts)
{
    CFileFinder finder = Finder();
    finder.SetFindDirectories(false);
    // The filter works on top of the mask: .x.log passes the default mask and is dropped here for
    // its first character.
    finder.SetFilter([](IFindStatus* status) { return status->GetName()[0] == 'a'; });
    Names found;
    ASSERT_EQ(0, finder.Find(found));
    EXPECT_EQ((Names{"a.b.log", "a.txt", "ab.log"}), found);
}

// The age is measured against the clock with its milliseconds, the file time
// in whole seconds: just after a second begins, a file 100 s old is a few
// milliseconds over 100 s. The searches are judged only where they all ran
// within that second; a loaded machine that took longer runs them again.
TEST_F(FileFinderTree, TakesOnlyEntriesOlderThanTheMinimumAge)
{
    // Minimum ages in seconds around the file's 100: the file is past 0, 99 and, by a few
    // milliseconds, 100, but has not reached 101.
    struct
    {
        int minAge;
        bool found;
    } const rows[] = {{0, true}, {99, true}, {100, true}, {101, false}};
    // A round counts only if it ends in the second it began. Otherwise the file time is set afresh
    // and all four searches are repeated.
    for (;;) {
        struct timeval now;
        do {
            usleep(1000);
            // Starting at least 5 ms into the second puts the age clearly over 100 s; starting by
            // 300 ms leaves about 700 ms for the searches.
            gettimeofday(&now, nullptr);
        } while (now.tv_usec < 5000 || now.tv_usec > 300000);
        ASSERT_TRUE(SetModifyTime(tree / "a.txt", now.tv_sec - 100));
        std::vector<Names> found(std::size(rows));
        for (size_t i = 0; i < std::size(rows); ++i) {
            // Results are only collected here and judged after the clock check, so a round that
            // ran too long records no failed expectation.
            CFileFinder finder = Finder();
            finder.AddMask("a.txt");
            finder.SetMinAge(rows[i].minAge);
            ASSERT_EQ(0, finder.Find(found[i]));
        }
        struct timeval after;
        gettimeofday(&after, nullptr);
        if (after.tv_sec != now.tv_sec) continue;
        for (size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(rows[i].found ? Names{"a.txt"} : Names{}, found[i]) << "minimum age " << rows[i].minAge;
        return;
    }
}

// A bound is a time, to the second, the same for every entry of a search.
TEST_F(FileFinderTree, TakesOnlyEntriesModifiedBeforeTheBound)
{
    // An hour back, so .x.log, which keeps the time SetUp gave it, is newer than the bound and
    // stays out. The times one second below, at and above the bound show that an entry exactly at
    // it is not taken.
    const time_t bound = time(nullptr) - 3600;
    ASSERT_TRUE(SetModifyTime(tree / "a.txt", bound - 1));
    ASSERT_TRUE(SetModifyTime(tree / "a.b.log", bound));
    ASSERT_TRUE(SetModifyTime(tree / "ab.log", bound + 1));
    // Set after SetUp has filled the directory, since creating an entry in it would move its
    // modification time to now.
    ASSERT_TRUE(SetModifyTime(tree / "sub.d", bound - 1));
    CFileFinder finder = Finder();
    finder.SetModifiedBefore(bound);
    Names found;
    ASSERT_EQ(0, finder.Find(found));
    EXPECT_EQ((Names{"a.txt", "sub.d"}), found);
}

// Both failures return -1 with a text of their own. The two searches share found, so the last
// check shows that neither left a name in it.
TEST_F(FileFinderTree, RefusesWhatCannotBeSearched)
{
    CFileFinder missing;
    missing.SetDirectory(tree / "missing");
    Names found;
    std::string error;
    EXPECT_EQ(-1, missing.Find(found, &error));
    EXPECT_EQ("Error on open directory", error);

    CFileFinder tooLong;
    // 4090 characters behind the temporary path and a slash exceed the limit of 4095 that the
    // JoinPath test pins, so the length is reported and not a failed open.
    tooLong.SetDirectory(tree.Path() + "/" + std::string(4090, 'x'));
    error.clear();
    EXPECT_EQ(-1, tooLong.Find(found, &error));
    EXPECT_EQ("path too long", error);
    EXPECT_TRUE(found.empty());
}

TEST(JoinPath, JoinsWithOneSlashWithinTheLimit)
{
    EXPECT_EQ("a/b", JoinPath("a", "b"));
    EXPECT_EQ("a/b", JoinPath("a/", "/b"));
    EXPECT_EQ("b", JoinPath("", "b"));
    // 4093 + one slash + 1 = 4095 characters, the longest path accepted. One more in the directory
    // makes 4096, and the result is empty, which is how JoinPath reports failure.
    EXPECT_EQ(4095u, JoinPath(std::string(4093, 'd'), "n").size());
    EXPECT_EQ("", JoinPath(std::string(4094, 'd'), "n"));
    EXPECT_EQ("", JoinPath(std::string(5000, 'd'), ""));

    // PrefixPaths changes the names in place and answers false when a joined path would pass the
    // same limit.
    Names names = {"x", "y"};
    EXPECT_TRUE(PrefixPaths("dir", names));
    EXPECT_EQ((Names{"dir/x", "dir/y"}), names);
    EXPECT_FALSE(PrefixPaths(std::string(4095, 'd'), names));
}

// The cursor interface takes directory and mask as one path. Once the file is deleted, the current
// entry must still answer without failing, and the cursor must still move on to its end.
TEST_F(FileFinderTree, CursorAnswersForAnEntryThatVanished)
{
    IFindStatus* status = FindFirst((tree.Path() + "/plain").c_str());
    ASSERT_FALSE(status->IsEnd());
    EXPECT_STREQ("plain", status->GetName());
    // Held by value, so that it can be compared with what the status answers after the file is
    // gone.
    const ulmarsh::CDateTime seen = *status->GetModifyTime();
    EXPECT_NE(0, seen.Year());
    ASSERT_EQ(0, unlink((tree / "plain").c_str()));
    EXPECT_FALSE(status->IsDirectory());
    EXPECT_FALSE(status->IsDots());
    EXPECT_EQ(seen.Year(), status->GetModifyTime()->Year());
    FindNext(status);
    EXPECT_TRUE(status->IsEnd());
    FindClose(status);
    FindClose(nullptr);

    // A directory that cannot be opened makes FindFirst throw, where CFileFinder::Find returns -1.
    EXPECT_THROW(FindFirst((tree.Path() + "/missing/*").c_str()), std::runtime_error);
}

// A directory holds as many names as whoever may write it makes: a search
// reads so many of them and no more, with a line; as many as a real log
// directory holds are all found, without one.
TEST(FileFinderBound, ReadsAtMostSoManyNamesOfADirectory)
{
    // Exactly the limit, then ten more: the first search must find every name and log nothing, the
    // second must stop at kNamesFound and log one warning.
    for (const size_t count : {kNamesFound, kNamesFound + 10}) {
        SCOPED_TRACE(count);
        CTempDir many;
        for (size_t i = 0; i < count; ++i) {
            // O_EXCL makes a name that already exists an error, so the directory holds exactly
            // count files. Each descriptor is closed at once, as thousands left open would run
            // into the process limit.
            const int fd = open((many / ("n" + std::to_string(i) + ".log")).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
        }
        CFileFinder finder;
        finder.SetDirectory(many.Path());
        finder.AddMask("*.log");
        test_support::CLogCapture log;
        Names found;
        ASSERT_EQ(0, finder.Find(found));
        const bool cut = count > kNamesFound;
        EXPECT_EQ(cut ? kNamesFound : count, found.size());
        EXPECT_EQ(cut ? 1 : 0, log.Count("В каталоге " + many.Path() +
                                             " больше 16384 имён: просмотрены только первые "
                                             "16384",
                                         ulmarsh::LOG_WAR))
            << log.All();
    }
}

}  // namespace
