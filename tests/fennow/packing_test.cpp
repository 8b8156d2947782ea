// Archiving runs over real log files with chosen times; every archive is read
// back by Python's zipfile.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "common/logging/log_config.h"
#include "common/user_name.h"
#include "log_levels.h"
#include "packing_fixture.h"
#include "support/AsNobody.h"
#include "support/ProcessState.h"

using fennow_test::CZipContent;
using fennow_test::DayArchiveName;
using fennow_test::Entries;
using fennow_test::ListDirectory;
using fennow_test::LocalMidnight;
using fennow_test::Names;
using fennow_test::Packing;
using fennow_test::ReadZip;
using fennow_test::SetModifyTime;
using fennow_test::UserArchiveName;
using test_support::CanBecomeNobody;
using test_support::CTempDir;
using test_support::RunAsNobody;

namespace {

TEST_F(Packing, PacksEachOldLogIntoItsDayArchiveAndKeepsTheRest)
{
    Log("app.core.log", "first", yesterday);
    Log("app.morvane.log", "second", yesterday + 60);
    Log("app.old.log", "older", dayBefore);
    Log("101216_core.log", "one dot", dayBefore);
    Log("today.core.log", "today", now);
    // Today's, however close to yesterday.
    Log("midnight.core.log", "the day's first second", midnight);

    EXPECT_EQ(0, RunAt(now));

    const CZipContent day = Archive(yesterday);
    EXPECT_TRUE(day.readable);
    EXPECT_EQ((Entries{{"app.core.log", "first"}, {"app.morvane.log", "second"}}), day.entries);
    const CZipContent before = Archive(dayBefore);
    EXPECT_TRUE(before.readable);
    EXPECT_EQ((Entries{{"app.old.log", "older"}}), before.entries);
    EXPECT_EQ((Names{"101216_core.log", DayArchiveName(dayBefore), DayArchiveName(yesterday), "midnight.core.log",
                     "today.core.log"}),
              ListDirectory(logs.Path()));
    EXPECT_EQ(1, log.Count("Найдено 3 файлов", ulmarsh::LOG_INF)) << log.All();
}

// The programs' shared log directory holds each user's day log of a
// program, the user's name in it (a name may hold a dot): the day's own are
// packed into the user's own archive, another user's is left to them.
TEST_F(Packing, PacksItsOwnUsersProgramDayLogsAndLeavesAnotherUsers)
{
    if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(logs.Path().c_str(), 01777));
    const std::string day = DayArchiveName(yesterday).substr(0, 6);
    Log(day + ".tessik.root.log", "root's tool", yesterday);
    Log(day + ".linqor.j.smith.log", "a dotted name", yesterday);
    const std::string others = logs / (day + ".tessik.nobody.log");
    ASSERT_EQ(0, RunAsNobody([&] {
                  std::ofstream(others) << "nobody's tool";
                  return SetModifyTime(others, yesterday) ? 0 : 1;
              }));

    EXPECT_EQ(0, RunAt(now));

    Entries entries = ReadZip(logs / UserArchiveName(yesterday, "root")).entries;
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ((Entries{{day + ".linqor.j.smith.log", "a dotted name"}, {day + ".tessik.root.log", "root's tool"}}),
              entries);
    EXPECT_EQ((Names{UserArchiveName(yesterday, "root"), day + ".tessik.nobody.log"}), ListDirectory(logs.Path()));
    EXPECT_EQ(1, log.Count(logs.Path() + " пропущено файлов других пользователей: 1", ulmarsh::LOG_INF)) << log.All();
}

// With "modified before today", this keeps back a log still written around
// midnight.
TEST_F(Packing, RecentlyModifiedLogWaitsForALaterRun)
{
    const std::string path = Log("app.core.log", "late", midnight - 120);
    EXPECT_EQ(0, RunAt(midnight + 300));
    EXPECT_EQ(1, log.Count("Файл " + path + " занят - архивирование будет выполнено позже", ulmarsh::LOG_ERR));
    EXPECT_EQ((Names{"app.core.log"}), ListDirectory(logs.Path()));

    EXPECT_EQ(0, RunAt(midnight + 900));
    EXPECT_EQ((Entries{{"app.core.log", "late"}}), Archive(midnight - 120).entries);
}

TEST_F(Packing, LogPackedAgainReplacesItsEntry)
{
    Log("app.core.log", "old content", yesterday);
    Log("app.other.log", "other", yesterday);
    EXPECT_EQ(0, RunAt(now));
    // Left behind by a failed removal, or written again under the same name.
    Log("app.core.log", "new content", yesterday + 5);
    EXPECT_EQ(0, RunAt(now));

    const CZipContent day = Archive(yesterday);
    EXPECT_TRUE(day.readable);
    EXPECT_EQ((Entries{{"app.other.log", "other"}, {"app.core.log", "new content"}}), day.entries);
}

TEST_F(Packing, NeverFollowsLinks)
{
    CTempDir elsewhere;
    const std::string secret = elsewhere.Write("secret.txt", "not a log");
    ASSERT_TRUE(SetModifyTime(secret, dayBefore));
    ASSERT_EQ(0, symlink(secret.c_str(), (logs / "trap.core.log").c_str()));
    // Both names of the day's archive taken by links: both stay, and that
    // day's logs go to an archive beside them.
    const std::string target = elsewhere.Write("target.zip", "precious");
    ASSERT_EQ(0, symlink(target.c_str(), (logs / DayArchiveName(yesterday)).c_str()));
    const std::string userArchive = UserArchiveName(yesterday, EffectiveUserName());
    ASSERT_EQ(0, symlink(target.c_str(), (logs / userArchive).c_str()));
    Log("app.core.log", "kept", yesterday);

    EXPECT_EQ(0, RunAt(now));

    EXPECT_EQ("not a log", test_support::ReadFile(secret));
    EXPECT_EQ("precious", test_support::ReadFile(target));
    const Names names = ListDirectory(logs.Path());
    ASSERT_EQ(4u, names.size()) << ::testing::PrintToString(names);
    const std::string beside = names[1];
    EXPECT_EQ(0u, beside.find(userArchive.substr(0, userArchive.size() - 4) + "~")) << beside;
    EXPECT_EQ((Names{userArchive, beside, DayArchiveName(yesterday), "trap.core.log"}), names);
    EXPECT_EQ((Entries{{"app.core.log", "kept"}}), ReadZip(logs / beside).entries);
    EXPECT_EQ(1,
              log.Count("Файл " + logs / "trap.core.log" + " не упаковывается: символическая ссылка", ulmarsh::LOG_WAR))
        << log.All();
    EXPECT_EQ(1, log.Count("Архив журналов " + logs / userArchive, ulmarsh::LOG_WAR)) << log.All();
    EXPECT_EQ((Names{"secret.txt", "target.zip"}), ListDirectory(elsewhere.Path()));
}

TEST_F(Packing, DeletesArchivesPastTheirLifetimeInEveryDirectoryItCanSearch)
{
    CTempDir second;
    const std::string missing = logs.Path() + "-missing";
    ASSERT_EQ(0, fennow->AddDirectory(missing.c_str()));
    ASSERT_EQ(0, fennow->AddDirectory(second.Path().c_str()));
    for (const CTempDir* dir : {&logs, &second}) {
        ASSERT_TRUE(SetModifyTime(dir->Write("young.zip", "89"), now - 89 * 86400));
        ASSERT_TRUE(SetModifyTime(dir->Write("old.zip", "91"), now - 91 * 86400));
    }

    EXPECT_EQ(-1, RunAt(now));

    EXPECT_EQ((Names{"young.zip"}), ListDirectory(logs.Path()));
    EXPECT_EQ((Names{"young.zip"}), ListDirectory(second.Path()));
    EXPECT_EQ(1, log.Count("Ошибка при поиске log-файлов " + missing, ulmarsh::LOG_ERR));
    EXPECT_EQ(2, log.Count("Удаление старого файла", ulmarsh::LOG_INF));
}

// A run judges a log's day and an archive's age by the time it is given,
// whichever day the clock shows: the last second of the day before is
// packed and the day's first second stays; an archive exactly its lifetime
// old stays and one a second older goes.
class PackingAtAGivenTime : public Packing, public ::testing::WithParamInterface<int>
{};

TEST_P(PackingAtAGivenTime, JudgesDaysAndAgesByItAndNotByTheClock)
{
    // Noon of a day so many days from the clock's: no log of the day
    // before is still busy.
    const time_t when = midnight + GetParam() * 86400 + 12 * 3600;
    const time_t dayStart = LocalMidnight(when);
    Log("last.core.log", "the day before's last second", dayStart - 1);
    Log("first.core.log", "the day's first second", dayStart);
    ArchivesAtTheirLifetime(when);

    EXPECT_EQ(0, RunAt(when));

    EXPECT_EQ((Entries{{"last.core.log", "the day before's last second"}}), Archive(dayStart - 1).entries);
    EXPECT_EQ((Names{DayArchiveName(dayStart - 1), "exact.zip", "first.core.log"}), ListDirectory(logs.Path()));
    EXPECT_EQ(1, log.Count("Найдено 1 файлов", ulmarsh::LOG_INF)) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Fennow, PackingAtAGivenTime, ::testing::Values(-1, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? "TheClockADayLater" : "TheClockADayEarlier";
                         });

// The clock has moved past the second of the time the run is given, as on
// a loaded machine: the run still measures from the time given.
TEST_F(Packing, MeasuresAgesFromTheTimeGivenAfterTheClockMovedOn)
{
    const time_t when = now - 1;
    ArchivesAtTheirLifetime(when);

    EXPECT_EQ(0, RunAt(when));

    EXPECT_EQ((Names{"exact.zip"}), ListDirectory(logs.Path()));
}

// A file-size limit makes writing the new archive fail at a chosen byte.
class PackingWriteFailure : public Packing
{
protected:
    // Runs the manager in a child whose files may not grow beyond limit bytes.
    void RunLimitedAt(time_t when, rlim_t limit)
    {
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit size = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
            _exit(RunAt(when) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
    }

    static std::string Noise(size_t size)
    {
        std::mt19937 random(17);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    }
};

TEST_F(PackingWriteFailure, LeavesTheSourceAndTheEarlierArchiveWhole)
{
    const std::string big = Noise(64 * 1024);
    // What the archive grows to when all goes well.
    off_t fullSize = 0;
    {
        CTempDir scratch;
        ASSERT_EQ(0, fennow->AddDirectory(scratch.Path().c_str()));
        ASSERT_TRUE(SetModifyTime(scratch.Write("app.first.log", "first"), yesterday));
        ASSERT_EQ(0, RunAt(now));
        ASSERT_TRUE(SetModifyTime(scratch.Write("app.big.log", big), yesterday));
        ASSERT_EQ(0, RunAt(now));
        struct stat info;
        ASSERT_EQ(0, stat((scratch / DayArchiveName(yesterday)).c_str(), &info));
        fullSize = info.st_size;
        ASSERT_EQ(0, fennow->RemoveDirectory(scratch.Path().c_str()));
    }
    Log("app.first.log", "first", yesterday);
    ASSERT_EQ(0, RunAt(now));

    const struct
    {
        const char* where;
        rlim_t limit;
    } points[] = {
        {"before the entry", 20},
        {"inside the entry", 32 * 1024},
        {"at the central directory", static_cast<rlim_t>(fullSize - 40)},
    };
    for (const auto& point : points) {
        Log("app.big.log", big, yesterday);
        RunLimitedAt(now, point.limit);
        EXPECT_EQ(big, logs.Read("app.big.log")) << point.where;
        const CZipContent day = Archive(yesterday);
        EXPECT_TRUE(day.readable) << point.where;
        EXPECT_EQ((Entries{{"app.first.log", "first"}}), day.entries) << point.where;
        EXPECT_EQ((Names{DayArchiveName(yesterday), "app.big.log"}), ListDirectory(logs.Path())) << point.where;
    }

    EXPECT_EQ(0, RunAt(now));
    EXPECT_EQ((Entries{{"app.first.log", "first"}, {"app.big.log", big}}), Archive(yesterday).entries);
    EXPECT_EQ((Names{DayArchiveName(yesterday)}), ListDirectory(logs.Path()));
}

// Another local user plants things where the kit packs and removes logs: in
// its log directory, and as its second directory. Each is left as it was
// (and never read: a sparse or growing file would hold the run), while a day
// of the kit's own logs is still packed, into an archive of the kit's user
// alone (its user's own name: the directory is shared).
class PackingAmongOthers;

const char kSparseLog[] = "big.x.log";

// What a case planted: the paths that must stay as they are, and the text of
// the line that names what was refused.
struct PlantedFiles
{
    std::vector<std::string> watched;
    std::string line;
};

struct Planted
{
    const char* name;
    std::function<PlantedFiles(PackingAmongOthers& test)> plant;
    int level;  // of the line
    bool needsRoot;
};

void PrintTo(const Planted& planted, std::ostream* out)
{
    *out << planted.name;
}

class PackingAmongOthers : public Packing, public ::testing::WithParamInterface<Planted>
{
public:
    void SetUp() override
    {
        Packing::SetUp();
        // Open to all, as the kit's log directories are; the other user must
        // reach them through the temporary directories.
        for (const CTempDir* dir : {&logs, &shared, &victim}) ASSERT_EQ(0, chmod(dir->Path().c_str(), 01777));
    }
    void TearDown() override
    {
        // Not for the test's log keeper to copy, all 4 GiB of it.
        unlink((logs / kSparseLog).c_str());
        Packing::TearDown();
    }

    // What lstat says of path: owner, mode, size, blocks and time.
    static std::string StatOf(const std::string& path)
    {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) return "<missing>";
        return std::to_string(info.st_uid) + " " + std::to_string(info.st_mode) + " " + std::to_string(info.st_size) +
               " " + std::to_string(info.st_blocks) + " " + std::to_string(info.st_mtime);
    }

    // A root-owned 0600 file that is not the kit's log.
    std::string Secret(const std::string& path, time_t modified)
    {
        std::ofstream(path) << "root's own";
        EXPECT_EQ(0, chmod(path.c_str(), 0600));
        EXPECT_TRUE(SetModifyTime(path, modified));
        return path;
    }

    // The owner as the kit names it.
    std::string Nobody() const { return "nobody"; }
    // The one line a run gives another user's files, count of them.
    std::string OthersPassed(int count) const
    {
        return logs.Path() + " пропущено файлов других пользователей: " + std::to_string(count);
    }

    using Packing::dayBefore;
    using Packing::fennow;
    using Packing::Log;
    using Packing::logs;
    using Packing::now;
    using Packing::RunAt;
    using Packing::yesterday;
    CTempDir shared;  // where the kit's second directory lies
    CTempDir victim;  // elsewhere
};

TEST_P(PackingAmongOthers, LeavesWhatIsNotItsOwnAndPacksItsOwn)
{
    const Planted& row = GetParam();
    if (row.needsRoot && !CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const PlantedFiles planted = row.plant(*this);
    std::map<std::string, std::string> before;
    for (const std::string& path : planted.watched) before[path] = StatOf(path);
    Log("app.old.log", "older", dayBefore);
    log.Clear();

    RunAt(now);

    for (const std::string& path : planted.watched) EXPECT_EQ(before[path], StatOf(path)) << path;
    EXPECT_EQ(1, log.Count(planted.line, row.level)) << log.All();
    // Packed (the archive's content is read back by the tests above).
    EXPECT_FALSE(access((logs / "app.old.log").c_str(), F_OK) == 0);
    struct stat archive;
    ASSERT_EQ(0, lstat((logs / UserArchiveName(dayBefore, EffectiveUserName())).c_str(), &archive));
    EXPECT_EQ(0600u, archive.st_mode & 07777);
    EXPECT_EQ(geteuid(), archive.st_uid);
}

INSTANTIATE_TEST_SUITE_P(
    Fennow, PackingAmongOthers,
    ::testing::Values(
        Planted{"SparseLogOfAnotherUser",
                [](PackingAmongOthers& test) {
                    const std::string big = test.logs / kSparseLog;
                    EXPECT_EQ(0, RunAsNobody([&] {
                                  const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                                  const bool made = fd >= 0 && ftruncate(fd, off_t{4} << 30) == 0;
                                  if (fd >= 0) close(fd);
                                  return made && SetModifyTime(big, test.dayBefore) ? 0 : 1;
                              }));
                    return PlantedFiles{{big}, test.OthersPassed(1)};
                },
                ulmarsh::LOG_INF, true},
        // A name another user gave, holding an escape sequence and a
        // newline, is never written: it cannot drive a terminal.
        Planted{"NameWithControlBytes",
                [](PackingAmongOthers& test) {
                    const std::string planted = test.logs / "a\x1b[2J\x07\nb.x.log";
                    EXPECT_EQ(0, RunAsNobody([&] {
                                  const int fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                                  if (fd >= 0) close(fd);
                                  return fd >= 0 && SetModifyTime(planted, test.dayBefore) ? 0 : 1;
                              }));
                    return PlantedFiles{{planted}, test.OthersPassed(1)};
                },
                ulmarsh::LOG_INF, true},
        Planted{"HardLinkToAnotherFile",
                [](PackingAmongOthers& test) {
                    const std::string secret = test.Secret(test.victim / "secret", test.dayBefore);
                    const std::string linked = test.logs / "app.secret.log";
                    EXPECT_EQ(0, link(secret.c_str(), linked.c_str()));
                    return PlantedFiles{{secret, linked},
                                        "Файл " + linked + " не упаковывается: у файла несколько жёстких ссылок ("};
                },
                ulmarsh::LOG_WAR, false},
        // A real archive of that day at the kit user's own name, with an
        // entry that climbs out of the directory it is unpacked in, made
        // another user's: left whole, the day's logs packed beside it.
        Planted{"DayArchiveOfAnotherUser",
                [](PackingAmongOthers& test) {
                    const std::string day = test.logs / UserArchiveName(test.yesterday, EffectiveUserName());
                    test.Log("x.y.log", "* * * * * root /tmp/x", test.yesterday);
                    EXPECT_EQ(0, test.RunAt(test.now));
                    EXPECT_EQ(0, chown(day.c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)));
                    test.Log("app.core.log", "own", test.yesterday);
                    return PlantedFiles{{day},
                                        "Архив журналов " + day + " (владелец " + test.Nobody() +
                                            ", права 0600): оставлено как есть, запись идёт рядом"};
                },
                ulmarsh::LOG_WAR, true},
        Planted{"LinkAsTheSecondDirectory",
                [](PackingAmongOthers& test) {
                    const std::string second = test.shared / "log";
                    EXPECT_EQ(0, RunAsNobody([&] { return symlink(test.victim.Path().c_str(), second.c_str()); }));
                    EXPECT_EQ(0, test.fennow->AddDirectory(second.c_str()));
                    return PlantedFiles{{test.Secret(test.victim / "app.secret.log", test.dayBefore),
                                         test.Secret(test.victim / "old.zip", test.now - 100 * 86400)},
                                        "Ошибка при поиске log-файлов " + second + ": директория " + second +
                                            " символическая ссылка (владелец " + test.Nobody()};
                },
                ulmarsh::LOG_ERR, true},
        Planted{"AnotherUsersSecondDirectory",
                [](PackingAmongOthers& test) {
                    const std::string second = test.shared / "log";
                    EXPECT_EQ(0, RunAsNobody([&] { return mkdir(second.c_str(), 0755); }));
                    EXPECT_EQ(0, test.fennow->AddDirectory(second.c_str()));
                    return PlantedFiles{{test.Secret(second + "/app.secret.log", test.dayBefore),
                                         test.Secret(second + "/old.zip", test.now - 100 * 86400)},
                                        "Ошибка при поиске log-файлов " + second + ": директория " + second +
                                            " принадлежит другому пользователю (владелец " + test.Nobody() +
                                            ", права 0755)"};
                },
                ulmarsh::LOG_ERR, true}),
    [](const ::testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

// A log whose name another user holds: the kit writes the file beside it,
// and the archiver treats that file as it would the one at the name. One
// case per kind of name: one the archiver never packs (the file beside it
// is held and written on though its day is past), one it packs once its day
// is past (and so the file beside it: the kit's next line goes to a fresh
// one, never into the file the archiver removed).
struct BesideCase
{
    const char* name;
    const char* wanted;  // the log's own name, another user's file
    bool packed;
};

void PrintTo(const BesideCase& row, std::ostream* out)
{
    *out << row.name;
}

class BesideLogs : public Packing, public ::testing::WithParamInterface<BesideCase>
{};

TEST_P(BesideLogs, ArePackedAsTheFileAtTheirNameWouldBe)
{
    const BesideCase& row = GetParam();
    if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string theirs = logs / row.wanted;
    ASSERT_EQ(0, close(creat(theirs.c_str(), 0644)));
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    ASSERT_EQ(0, chown(theirs.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)));
    const std::string logger = std::string("BesideProbe") + row.name;
    log4cplus::helpers::Properties properties;
    const std::string appender = "log4cplus.appender." + logger;
    properties.setProperty("log4cplus.logger." + logger, "INFO, " + logger);
    properties.setProperty("log4cplus.additivity." + logger, "false");
    properties.setProperty(appender, "log4cplus::FileAppender");
    properties.setProperty(appender + ".File", theirs);
    properties.setProperty(appender + ".Append", "true");
    properties.setProperty(appender + ".layout", "log4cplus::PatternLayout");
    properties.setProperty(appender + ".layout.ConversionPattern", "%m%n");
    // Restored however the case ends: a capture left running aborts the
    // next case that captures.
    test_support::CCapturedStderr stderrCaptured;
    ApplyLogSettings(properties);
    log4cplus::Logger kit = log4cplus::Logger::getInstance(logger);
    LOG4CPLUS_INFO(kit, "first");
    Names names = ListDirectory(logs.Path());
    names.erase(std::remove(names.begin(), names.end(), row.wanted), names.end());
    ASSERT_EQ(1u, names.size()) << ::testing::PrintToString(ListDirectory(logs.Path()));
    const std::string beside = logs / names[0];
    ASSERT_TRUE(SetModifyTime(beside, yesterday));

    EXPECT_EQ(0, RunAt(now));
    LOG4CPLUS_INFO(kit, "second");
    kit.removeAllAppenders();

    if (row.packed) {
        EXPECT_EQ((Entries{{names[0], "first\n"}}), Archive(yesterday).entries);
        // The packed file is gone; the next line went to a fresh file
        // beside the name, not into the removed one.
        Names left = ListDirectory(logs.Path());
        for (const std::string& known : {DayArchiveName(yesterday), std::string(row.wanted)}) {
            ASSERT_NE(left.end(), std::find(left.begin(), left.end(), known)) << ::testing::PrintToString(left);
            left.erase(std::remove(left.begin(), left.end(), known), left.end());
        }
        ASSERT_EQ(1u, left.size()) << ::testing::PrintToString(ListDirectory(logs.Path()));
        EXPECT_EQ("second\n", test_support::ReadFile(logs / left[0]));
    } else {
        EXPECT_EQ("first\nsecond\n", test_support::ReadFile(beside));
        Names left{names[0], row.wanted};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, ListDirectory(logs.Path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Common, BesideLogs,
                         ::testing::Values(BesideCase{"NeverPacked", "app.log", false},
                                           BesideCase{"PackedAfterItsDay", "kit.app.log", true}),
                         [](const ::testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

}  // namespace
