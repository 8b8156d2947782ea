// The kit's log settings handed to log4cplus: a file appender's file is made
// ready first, and one that another local user could have planted (a link, a
// hard link, a FIFO, a file or directory of theirs) is left out, the run
// going on without it and saying why, in the log and on standard error. A
// rolling appender, which names files later by itself, is kept in a
// directory no other user can write, and takes each file it opens the same
// way; one in a directory others may write, sticky or not, falls back.
#include <fcntl.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_owner.h"
#include "common/logging/log_config.h"
#include "common/repair_command.h"
#include "prepared_log_file.h"
#include "support/AsNobody.h"
#include "support/DateTimeText.h"
#include "support/LogCapture.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace {
using test_support::CLogCapture;
using test_support::CTempDir;
using test_support::kErr;
using test_support::kWar;
using test_support::NobodyId;
using test_support::ReadFile;

const char kVictimText[] = "root's own file\n";

using Settings = std::vector<std::pair<std::string, std::string>>;

// The settings of logger alone (no additivity) with one appender of its
// name, of appenderClass, settings below "log4cplus.appender.<name>.".
log4cplus::helpers::Properties OneAppender(const std::string& logger, const std::string& appenderClass,
                                           const Settings& settings)
{
    const std::string appender = "log4cplus.appender." + logger;
    log4cplus::helpers::Properties properties;
    properties.setProperty("log4cplus.logger." + logger, "INFO, " + logger);
    properties.setProperty("log4cplus.additivity." + logger, "false");
    properties.setProperty(appender, appenderClass);
    for (const auto& setting : settings) properties.setProperty(appender + "." + setting.first, setting.second);
    return properties;
}

struct LogFilePlant
{
    const char* name;
    // Puts something at log/probe.log (log/ exists, 0755) beside dir/victim.
    std::function<void(const CTempDir& dir, const std::string& file)> plant;
    const char* problem;  // "" when the file is safe to use
    bool needsRoot;
    // Whether it is the file that is refused, left whole, and the lines go
    // to a file of the kit's beside it; otherwise the appender is left out.
    bool linesBeside;
};

void PrintTo(const LogFilePlant& plant, std::ostream* out)
{
    *out << plant.name;
}

// The file the kit writes in place of name, another user's entry, in
// directory: a name beside it (BesideName), the kit user's alone. "" when
// there is none.
std::string FileBeside(const std::string& directory, const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        struct stat info;
        if (IsBesideName(entry.path().filename().string(), name) && lstat(entry.path().c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0600)
            return entry.path().string();
    }
    return "";
}

class LogFiles : public ::testing::TestWithParam<LogFilePlant>
{};

// Each case configures a logger and an appender of its own name, so that
// the cases leave one another's logging (and the process's) alone.
TEST_P(LogFiles, UnsafeFileIsLeftOutAndNamed)
{
    const LogFilePlant& row = GetParam();
    if (row.needsRoot && !test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    const std::string victim = dir.Write("victim", kVictimText);
    const std::string file = dir / "log/probe.log";
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0755));
    ASSERT_EQ(0, chmod((dir / "log").c_str(), 0755));
    if (row.plant) row.plant(dir, file);

    const std::string logger = std::string("LogFilesProbe") + row.name;
    log4cplus::helpers::Properties properties = OneAppender(logger, "log4cplus::FileAppender",
                                                            {{"File", "${Dir}log/probe.log"},
                                                             {"layout", "log4cplus::PatternLayout"},
                                                             {"layout.ConversionPattern", "%m%n"}});
    properties.setProperty("Dir", dir.PathWithSlash());
    CLogCapture log;
    testing::internal::CaptureStderr();
    ApplyLogSettings(properties);
    const std::string printed = testing::internal::GetCapturedStderr();
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");

    EXPECT_EQ(kVictimText, ReadFile(victim));
    if (*row.problem == '\0') {
        EXPECT_EQ("probe line\n", ReadFile(file));
        EXPECT_EQ(0, log.Count("Файл журнала", kErr)) << log.All();
        return;
    }
    const std::string refused = "Файл журнала " + file + " не используется: ";
    const int level = row.linesBeside ? kWar : kErr;
    EXPECT_EQ(1, log.Count(refused, level)) << log.All();
    EXPECT_EQ(1, log.Count(row.problem, level)) << log.All();
    // A host whose only log was this file still learns why.
    EXPECT_NE(std::string::npos, printed.find((row.linesBeside ? "log4cplus:WARN " : "log4cplus:ERROR ") + refused))
        << printed;
    EXPECT_NE(std::string::npos, printed.find(row.problem)) << printed;
    EXPECT_FALSE(access((dir / "absent").c_str(), F_OK) == 0);
    if (row.linesBeside) {
        EXPECT_EQ("probe line\n", ReadFile(FileBeside(dir / "log", "probe.log")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Common, LogFiles,
    ::testing::Values(
        LogFilePlant{"Missing", nullptr, "", false, false},
        LogFilePlant{"OwnFile",
                     [](const CTempDir&, const std::string& file) { ASSERT_EQ(0, close(creat(file.c_str(), 0600))); },
                     "", false, false},
        LogFilePlant{"LinkToRootsFile",
                     [](const CTempDir& dir, const std::string& file) {
                         ASSERT_EQ(0, symlink((dir / "victim").c_str(), file.c_str()));
                     },
                     "символическая ссылка", false, true},
        LogFilePlant{"DanglingLink",
                     [](const CTempDir& dir, const std::string& file) {
                         ASSERT_EQ(0, symlink((dir / "absent").c_str(), file.c_str()));
                     },
                     "символическая ссылка", false, true},
        LogFilePlant{"HardLinkToRootsFile",
                     [](const CTempDir& dir, const std::string& file) {
                         ASSERT_EQ(0, link((dir / "victim").c_str(), file.c_str()));
                     },
                     "у файла несколько жёстких ссылок", false, true},
        LogFilePlant{"Fifo", [](const CTempDir&, const std::string& file) { ASSERT_EQ(0, mkfifo(file.c_str(), 0666)); },
                     "не обычный файл", false, true},
        LogFilePlant{"AnotherUsersDirectory",
                     [](const CTempDir& dir, const std::string&) {
                         ASSERT_EQ(0, chown((dir / "log").c_str(), NobodyId(), static_cast<gid_t>(-1)));
                     },
                     "принадлежит другому пользователю (владелец", true, false}),
    [](const ::testing::TestParamInfo<LogFilePlant>& info) { return std::string(info.param.name); });

// A rolling appender, its settings below "log4cplus.appender.<name>." with
// "${Dir}" the test's directory, and the file it opens first (relative to
// the directory; "%d{yyyy-MM-dd}" is today's date once opened).
struct Rolling
{
    const char* name;
    const char* appenderClass;
    Settings settings;
    const char* file;
    const char* problem;  // why it is refused where others may write, "" for the directory's own line
};

void PrintTo(const Rolling& rolling, std::ostream* out)
{
    *out << rolling.name;
}

// The file as log4cplus names it at when.
std::string Opened(const std::string& file, std::time_t when)
{
    const std::string date = "%d{yyyy-MM-dd}";
    const size_t at = file.find(date);
    return at == std::string::npos
               ? file
               : file.substr(0, at) + test_support::DashedDayText(when) + file.substr(at + date.size());
}

// A log directory as the kit makes a missing one: others may read it, only
// its user write it; or, with mode, that mode.
std::string MakeLogDirectory(const CTempDir& dir, mode_t mode = 0755)
{
    const std::string log = dir / "log";
    EXPECT_EQ(0, mkdir(log.c_str(), mode));
    EXPECT_EQ(0, chmod(log.c_str(), mode));
    return log;
}

// Configures the logger of the case's name alone with the appender and,
// when given, a plain file appender beside it.
void ConfigureRolling(const CTempDir& dir, const Rolling& row, const std::string& beside = "")
{
    const std::string logger = std::string("RollingProbe") + row.name;
    const std::string appender = "log4cplus.appender." + logger;
    log4cplus::helpers::Properties properties = OneAppender(logger, row.appenderClass, row.settings);
    properties.setProperty(appender + ".layout", "log4cplus::PatternLayout");
    properties.setProperty(appender + ".layout.ConversionPattern", "%m%n");
    if (!beside.empty()) {
        properties.setProperty("log4cplus.logger." + logger, "INFO, " + logger + ", Beside");
        properties.setProperty("log4cplus.appender.Beside", "log4cplus::FileAppender");
        properties.setProperty("log4cplus.appender.Beside.File", beside);
        properties.setProperty("log4cplus.appender.Beside.layout", "log4cplus::PatternLayout");
        properties.setProperty("log4cplus.appender.Beside.layout.ConversionPattern", "%m%n");
    }
    properties.setProperty("Dir", dir.PathWithSlash());
    ApplyLogSettings(properties);
}

// How many times part occurs in text.
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class RollingLogs : public ::testing::TestWithParam<Rolling>
{};
class RollingLogsBesideAnotherUsersFile : public ::testing::TestWithParam<Rolling>
{};


// Another user's file stands at the name an appender opens (left in the
// kit user's directory by an earlier layout or an administrator). That file
// of theirs is left alone, the appender's lines go to a fresh file of the
// kit's beside it (named so that the archiver still packs it), one WAR line
// says which and why, and the neighbours go on.
TEST_P(RollingLogsBesideAnotherUsersFile, AnotherUsersFileIsLeftAloneAndTheLinesGoToAFileBesideIt)
{
    const Rolling& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    // The name of the day the run began: a run that midnight cut is made
    // again, in the next day.
    for (int run = 0;; ++run) {
        const std::string opened = Opened(row.file, std::time(nullptr));
        CTempDir dir;
        const std::string log = MakeLogDirectory(dir);
        const std::string planted = dir / opened;
        ASSERT_EQ(0, close(creat(planted.c_str(), 0666)));
        ASSERT_EQ(0, chmod(planted.c_str(), 0666));
        ASSERT_EQ(0, chown(planted.c_str(), NobodyId(), static_cast<gid_t>(-1)));

        CLogCapture captured;
        test_support::CCapturedStderr stderrText;
        ConfigureRolling(dir, row, dir / "log/beside.log");
        const log4cplus::Logger logger = log4cplus::Logger::getInstance(std::string("RollingProbe") + row.name);
        for (int i = 0; i < 3; ++i) LOG4CPLUS_INFO(logger, "root's line");
        const std::string printed = stderrText.Take();
        if (run == 0 && Opened(row.file, std::time(nullptr)) != opened) {
            log4cplus::Logger(logger).removeAllAppenders();
            continue;
        }

        EXPECT_EQ("", ReadFile(planted));
        struct stat info;
        ASSERT_EQ(0, lstat(planted.c_str(), &info));
        EXPECT_EQ(NobodyId(), info.st_uid);
        const std::string lines = "root's line\nroot's line\nroot's line\n";
        EXPECT_EQ(lines, ReadFile(dir / "log/beside.log"));
        const std::string instead = FileBeside(log, opened.substr(4));
        EXPECT_NE("", instead) << "no file of the kit's beside " << planted;
        EXPECT_EQ(lines, ReadFile(instead));
        const std::string said =
            "Файл журнала " + planted +
            " не используется: принадлежит другому пользователю (владелец nobody, права 0666); строки пишутся в " +
            instead;
        EXPECT_EQ(1, captured.Count(said, kWar)) << captured.All();
        EXPECT_EQ(1, Occurrences(printed, "log4cplus:WARN " + said)) << printed;
        log4cplus::Logger(logger).removeAllAppenders();
        return;
    }
}

// Where others may write, sticky or not, another user can take a name the
// kit will use first: such an appender falls back as one in a missing user
// log directory does (without a fallback directory, to standard error), and
// the WAR line names the directory, its owner and mode and the command that
// closes it, and the file as the appender would open it, never its
// pattern. One whose settings cannot work at all is left out.
TEST_P(RollingLogs, InADirectoryOthersMayWriteStickyOrNotFallBack)
{
    const Rolling& row = GetParam();
    for (const mode_t mode : {mode_t{0777}, mode_t{01777}, mode_t{0775}}) {
        SCOPED_TRACE(mode);
        CTempDir dir;
        const std::string directory = MakeLogDirectory(dir, mode);

        CLogCapture log;
        const std::time_t began = std::time(nullptr);
        testing::internal::CaptureStderr();
        ConfigureRolling(dir, row);
        const log4cplus::Logger logger = log4cplus::Logger::getInstance(std::string("RollingProbe") + row.name);
        LOG4CPLUS_INFO(logger, "root's line");
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::time_t ended = std::time(nullptr);
        log4cplus::Logger(logger).removeAllAppenders();

        struct stat info;
        for (const std::time_t when : {began, ended})
            EXPECT_NE(0, lstat(Opened(dir / row.file, when).c_str(), &info)) << "nothing is made there";
        // The file a pattern names, as the appender would open it: the day
        // it was configured, the one it began or, past midnight, the next.
        const std::string named = Occurrences(printed, Opened(dir / row.file, began)) != 0
                                      ? Opened(dir / row.file, began)
                                      : Opened(dir / row.file, ended);
        const std::string refused = "Файл журнала " + named + " не используется: ";
        if (*row.problem != '\0') {
            EXPECT_EQ(1, log.Count(refused + row.problem, kErr)) << log.All();
            EXPECT_NE(std::string::npos, printed.find("log4cplus:ERROR " + refused + row.problem)) << printed;
            continue;
        }
        ASSERT_EQ(0, stat(directory.c_str(), &info));
        const std::string said = refused + "директория " + directory + " открыта для записи другим пользователям (" +
                                 OwnerAndMode(info) +
                                 "), файлы журнала в ней не создаются; строки пишутся в стандартный поток ошибок; "
                                 "чтобы исправить, выполните: chmod go-w " +
                                 directory;
        EXPECT_EQ(1, log.Count(said, kWar)) << log.All();
        EXPECT_EQ(0, log.Count("Файл журнала", kErr)) << log.All();
        EXPECT_NE(std::string::npos, printed.find("log4cplus:WARN " + said + "\n"))
            << "the command ends the line: " << printed;
        EXPECT_NE(std::string::npos, printed.find("root's line\n")) << printed;
    }
}

// The three rolling appenders, each naming the file it opens first.
std::vector<Rolling> RollingAppenders()
{
    return {
        Rolling{"BySize", "log4cplus::RollingFileAppender", {{"File", "${Dir}log/kit.log"}}, "log/kit.log", ""},
        Rolling{"ByDate", "log4cplus::DailyRollingFileAppender", {{"File", "${Dir}log/kit.log"}}, "log/kit.log", ""},
        Rolling{"NamedByDate",
                "log4cplus::TimeBasedRollingFileAppender",
                {{"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.kit.log"}},
                "log/%d{yyyy-MM-dd}.kit.log",
                ""},
        Rolling{"NamedByDateFromAFile",
                "log4cplus::TimeBasedRollingFileAppender",
                {{"File", "${Dir}log/kit.log"}, {"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.kit.log"}},
                "log/kit.log",
                ""},
    };
}

std::string RollingName(const ::testing::TestParamInfo<Rolling>& info)
{
    return info.param.name;
}

// The plain file appender too.
std::vector<Rolling> FileAppenders()
{
    std::vector<Rolling> rows = RollingAppenders();
    rows.push_back(Rolling{"Plain", "log4cplus::FileAppender", {{"File", "${Dir}log/kit.log"}}, "log/kit.log", ""});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Common, RollingLogsBesideAnotherUsersFile, ::testing::ValuesIn(FileAppenders()), RollingName);

// A date in the directory would make a directory of its own each period:
// not one the kit can walk now.
std::vector<Rolling> RefusedRollingAppenders()
{
    std::vector<Rolling> rows = RollingAppenders();
    rows.push_back(Rolling{"DateInTheDirectory",
                           "log4cplus::TimeBasedRollingFileAppender",
                           {{"FilenamePattern", "${Dir}own/%d{yyyy-MM}/kit.log"}},
                           "own/%d{yyyy-MM}/kit.log",
                           "в имени директории есть подстановка"});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Common, RollingLogs, ::testing::ValuesIn(RefusedRollingAppenders()), RollingName);

// A rolling appender rolls over where the kit keeps it: in a directory of
// its own (made 0755 when missing) and in one of its user's alone, as a
// terminal's is. Every file it opens, the first and the one after the rollover, is
// the kit user's alone, whatever the umask lets through.
class RollingLogsOfTheKit : public ::testing::TestWithParam<mode_t>
{};

TEST_P(RollingLogsOfTheKit, RolledOverFilesAreTheKitUsersAlone)
{
    CTempDir dir;
    // Others may enter it: a directory made here takes the appender's mode.
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const mode_t made = GetParam();
    if (made != 0) MakeLogDirectory(dir, made);
    const Rolling row{"Own",
                      "log4cplus::RollingFileAppender",
                      {{"File", "${Dir}log/kit.log"}, {"MaxFileSize", "200KB"}, {"MaxBackupIndex", "1"}},
                      "",
                      ""};
    CLogCapture log;
    const mode_t oldMask = umask(022);
    ConfigureRolling(dir, row);
    const log4cplus::Logger logger = log4cplus::Logger::getInstance("RollingProbeOwn");
    const std::string line(1023, 'x');
    for (int i = 0; i < 250; ++i) LOG4CPLUS_INFO(logger, line);
    umask(oldMask);

    EXPECT_EQ(0, log.Count("Файл журнала", kErr)) << log.All();
    struct stat info;
    ASSERT_EQ(0, stat((dir / "log").c_str(), &info));
    EXPECT_EQ(made != 0 ? made : 0755u, info.st_mode & 07777);
    for (const char* file : {"log/kit.log", "log/kit.log.1"}) {
        ASSERT_EQ(0, lstat((dir / file).c_str(), &info)) << file;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << file;
        EXPECT_EQ(geteuid(), info.st_uid) << file;
        EXPECT_EQ(0600u, info.st_mode & 07777) << file;
    }
    EXPECT_LT(0u, ReadFile(dir / "log/kit.log").size());
}

INSTANTIATE_TEST_SUITE_P(Common, RollingLogsOfTheKit, ::testing::Values(mode_t{0}, mode_t{0700}),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             return std::string(info.param == 0 ? "Own" : "Private");
                         });

// log4cplus names a lock file after File when UseLockFile has none: it is
// checked as a named LockFile is.
TEST(LogFiles, ImpliedLockFileIsChecked)
{
    CTempDir dir;
    const std::string victim = dir.Write("victim", kVictimText);
    MakeLogDirectory(dir);
    ASSERT_EQ(0, symlink(victim.c_str(), (dir / "log/probe.log.lock").c_str()));
    const std::string logger = "LogFilesLockProbe";
    const log4cplus::helpers::Properties properties =
        OneAppender(logger, "log4cplus::FileAppender",
                    {{"File", dir / "log/probe.log"}, {"UseLockFile", "true"}, {"layout", "log4cplus::PatternLayout"}});
    CLogCapture log;
    testing::internal::CaptureStderr();
    ApplyLogSettings(properties);
    testing::internal::GetCapturedStderr();
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");

    EXPECT_EQ(kVictimText, ReadFile(victim));
    EXPECT_EQ(
        1, log.Count("Файл журнала " + (dir / "log/probe.log.lock") + " не используется: символическая ссылка", kErr))
        << log.All();
}

// An appender that writes no file and asks for a lock file is left out, and
// what its settings name as the lock file is never opened by name: a
// dangling link there makes nothing where it points.
TEST(LogFiles, LockFileOfAnAppenderWithoutAFileIsNeverOpened)
{
    CTempDir dir;
    MakeLogDirectory(dir);
    ASSERT_EQ(0, symlink((dir / "absent").c_str(), (dir / "log/console.lock").c_str()));
    const std::string logger = "LogFilesConsoleLockProbe";
    const log4cplus::helpers::Properties properties = OneAppender(
        logger, "log4cplus::ConsoleAppender", {{"UseLockFile", "true"}, {"LockFile", dir / "log/console.lock"}});
    CLogCapture log;
    testing::internal::CaptureStderr();
    ApplyLogSettings(properties);
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");
    testing::internal::GetCapturedStderr();

    EXPECT_NE(0, access((dir / "absent").c_str(), F_OK));
    EXPECT_EQ(1, log.Count("UseLockFile задан у appender'а, который не пишет в файл", kErr)) << log.All();
}

// A log directory the settings name but nobody made yet is made so that no
// other user may write it (0755); inside a directory that only its owner may
// enter (a terminal's tree) it stays its user's alone, every level of it.
TEST(LogFiles, MissingDirectoryIsMadeClosedOrPrivateBelowAPrivateOne)
{
    for (const auto& row : {std::make_pair(mode_t{0755}, mode_t{0755}), std::make_pair(mode_t{0700}, mode_t{0700})}) {
        SCOPED_TRACE(row.first);
        CTempDir dir;
        ASSERT_EQ(0, chmod(dir.Path().c_str(), row.first));
        std::string problem;
        ASSERT_TRUE(PrepareLogFile(dir / "new/logs/x.log", &problem)) << problem;
        struct stat info;
        for (const char* level : {"new", "new/logs"}) {
            ASSERT_EQ(0, stat((dir / level).c_str(), &info)) << level;
            EXPECT_EQ(row.second, info.st_mode & 07777) << level;
        }
        ASSERT_EQ(0, lstat((dir / "new/logs/x.log").c_str(), &info));
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
}

// The logs hold what the centre says of card holders: a log file the kit
// makes is its user's alone, whatever the umask lets through.
TEST(LogFiles, NewFileIsReadableByItsUserAlone)
{
    CTempDir dir;
    const mode_t oldMask = umask(022);
    std::string problem;
    const bool prepared = PrepareLogFile(dir / "x.log", &problem);
    umask(oldMask);
    ASSERT_TRUE(prepared) << problem;
    struct stat info;
    ASSERT_EQ(0, lstat((dir / "x.log").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
}

// The property Day names today's file, yymmdd as the kit's day files are
// named: a settings file can name the day's log.
TEST(LogFiles, DayNamesTodaysFile)
{
    CTempDir dir;
    const std::string logger = "LogFilesDayProbe";
    const log4cplus::helpers::Properties properties = OneAppender(logger, "log4cplus::FileAppender",
                                                                  {{"File", dir / "${Day}.kit.log"},
                                                                   {"layout", "log4cplus::PatternLayout"},
                                                                   {"layout.ConversionPattern", "%m%n"}});
    const std::time_t began = std::time(nullptr);
    ApplyLogSettings(properties);
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");
    EXPECT_EQ("probe line\n", test_support::DayFilesText(began, [&](std::time_t when) {
                  return dir / (test_support::DayText(when) + ".kit.log");
              }));
}

// The property User is the name of the user the process runs as: each
// user's program keeps a file of its own in a directory of that user's.
TEST(LogFiles, UserNamesTheFileOfTheUserItRunsAs)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    for (const char* user : {"root", "nobody"}) ASSERT_EQ(0, mkdir((dir / user).c_str(), 0700)) << user;
    ASSERT_EQ(0, chown((dir / "nobody").c_str(), NobodyId(), static_cast<gid_t>(-1)));
    const auto logAs = [&](const std::string& logger) {
        ApplyLogSettings(OneAppender(logger, "log4cplus::FileAppender",
                                     {{"File", dir / "${User}/${User}.kit.log"},
                                      {"layout", "log4cplus::PatternLayout"},
                                      {"layout.ConversionPattern", "%m%n"}}));
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line of " + logger);
        return 0;
    };
    logAs("LogFilesUserProbeRoot");
    ASSERT_EQ(0, test_support::RunAsNobody([&] { return logAs("LogFilesUserProbeNobody"); }));

    EXPECT_EQ("probe line of LogFilesUserProbeRoot\n", ReadFile(dir / "root/root.kit.log"));
    EXPECT_EQ("probe line of LogFilesUserProbeNobody\n", ReadFile(dir / "nobody/nobody.kit.log"));
    struct stat info;
    ASSERT_EQ(0, lstat((dir / "nobody/nobody.kit.log").c_str(), &info));
    EXPECT_EQ(NobodyId(), info.st_uid);
}

// An appender of a class log4cplus does not know (a typo in the settings)
// would leave its lines nowhere: the program's default day log takes its
// place, and a WAR line on the root logger and on standard error names the
// settings file, the appender and why.
TEST(LogFiles, AppenderOfAnUnknownClassGivesWayToTheDefaultDayLog)
{
    CTempDir dir;
    MakeLogDirectory(dir);
    const std::string logger = "LogFilesUnknownClassProbe";
    log4cplus::helpers::Properties properties = OneAppender(logger, "log4cplus::TimeBasedRolingFileAppender",
                                                            {{"FilenamePattern", dir / "elsewhere/%d{yyMMdd}.log"}});
    properties.setProperty("Dir", dir.PathWithSlash());
    CLogCapture log;
    test_support::CCapturedStderr stderrText;
    const time_t began = time(nullptr);
    ApplyLogSettings(properties, {"/etc/qor/probe.logconf", "${Dir}log/%d{yyMMdd}.probe.log"});
    const std::string printed = stderrText.Take();
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");

    const std::string text = test_support::DayFilesText(
        began, [&](time_t when) { return dir / ("log/" + test_support::DayText(when) + ".probe.log"); });
    EXPECT_NE(std::string::npos, text.find(" " + logger + " probe line\n")) << text;
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    const std::string said = "Настройки журнала /etc/qor/probe.logconf: appender " + logger +
                             " не создан (неизвестный класс log4cplus::TimeBasedRolingFileAppender), вместо него "
                             "пишется журнал по умолчанию";
    EXPECT_EQ(1, log.Count(said, kWar)) << log.All();
    EXPECT_NE(std::string::npos, printed.find(said)) << printed;
}

struct UserLog
{
    const char* name;
    bool asNobody;
    bool made;      // root made the user's directory for it, as the handover does
    bool fallback;  // the program has a directory of the user's own to log to instead
    // Where the line goes: "own" (log/<user>/), "fallback" or "stderr".
    std::string to;
};

void PrintTo(const UserLog& row, std::ostream* out)
{
    *out << row.name;
}

class UserLogPath : public ::testing::TestWithParam<UserLog>
{};

// UserLogPath names the user's own directory in the profile's "log" (root's,
// 0755). Root makes its own; another user's is root's to make, and until
// then its lines go to the program's fallback, or its warnings and errors
// alone to standard error, with a line giving the command that makes it;
// nothing is made in root's "log".
// What the run finds is returned as bits (0: as the row says), since a run
// as nobody is a child process.
TEST_P(UserLogPath, IsTheUsersOwnOrTheFallbackWithTheCommand)
{
    const UserLog& row = GetParam();
    if (row.asNobody && !test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0755));
    ASSERT_EQ(0, chmod((dir / "log").c_str(), 0755));
    const std::string user = row.asNobody ? "nobody" : "root";
    const std::string own = dir / ("log/" + user);
    const std::string fallback = dir / "fallback";
    for (const std::string& made : {row.made ? own : "", row.fallback ? fallback : ""}) {
        if (made.empty()) continue;
        ASSERT_EQ(0, mkdir(made.c_str(), 0700));
        ASSERT_EQ(0, chown(made.c_str(), row.asNobody ? NobodyId() : 0, static_cast<gid_t>(-1)));
    }
    const std::string logger = std::string("UserLogPathProbe") + row.name;
    const std::string file = "%d{yyMMdd}." + logger + ".log";
    const auto run = [&] {
        // The user's own name, as the kit runs.
        const std::string command = "выполните: " + RepairRunForUserLog(own);
        test_support::CCapturedStderr stderrText;
        const time_t began = time(nullptr);
        ApplyLogSettings(OneAppender(logger, "log4cplus::TimeBasedRollingFileAppender",
                                     {{"FilenamePattern", "${UserLogPath}" + file},
                                      {"layout", "log4cplus::PatternLayout"},
                                      {"layout.ConversionPattern", "%m%n"}}),
                         {"/etc/qor/probe.logconf", "", own + "/", row.fallback ? fallback + "/" : ""});
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");
        LOG4CPLUS_WARN(log4cplus::Logger::getInstance(logger), "warned line");
        log4cplus::Logger::getInstance(logger).removeAllAppenders();
        const std::string printed = stderrText.Take();
        const auto dayText = [&](const std::string& directory) {
            return test_support::DayFilesText(began, [&](time_t when) {
                return directory + "/" + test_support::DayText(when) + "." + logger + ".log";
            });
        };
        int found = 0;
        if (dayText(own) == "probe line\nwarned line\n") found |= 1;
        if (row.fallback && dayText(fallback) == "probe line\nwarned line\n") found |= 2;
        if (printed.find("probe line\n") != std::string::npos) found |= 4;
        if (printed.find(command) != std::string::npos) found |= 8;
        if (printed.find("warned line\n") != std::string::npos) found |= 16;
        return found;
    };
    const int found = row.asNobody ? test_support::RunAsNobody(run) : run();

    const int expected = row.to == "own" ? 1 : row.to == "fallback" ? 2 | 8 : 16 | 8;
    EXPECT_EQ(expected, found) << "1: in its own directory, 2: in the fallback, 4: its info line on standard error, "
                                  "8: the command that makes its directory on standard error, 16: its warning on "
                                  "standard error";
    EXPECT_EQ(row.made || !row.asNobody, std::filesystem::is_directory(own)) << "only root makes a user's directory";
    if (!row.made && !row.asNobody) {
        struct stat info;
        ASSERT_EQ(0, lstat(own.c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 07777);
        EXPECT_EQ(0u, info.st_uid);
    }
}

INSTANTIATE_TEST_SUITE_P(LogFiles, UserLogPath,
                         ::testing::Values(UserLog{"RootMakesItsOwn", false, false, false, "own"},
                                           UserLog{"MadeForTheUser", true, true, false, "own"},
                                           UserLog{"NotMadeGoesToStandardError", true, false, false, "stderr"},
                                           UserLog{"NotMadeGoesToTheFallback", true, false, true, "fallback"}),
                         [](const ::testing::TestParamInfo<UserLog>& info) { return std::string(info.param.name); });

// On a site an older kit left, the profile's "log" is shared (1777) and
// holds no directory of the user's yet: the first line on standard error
// says so and names the site's move before the command that makes this
// user's directory alone; the program's info lines stay off the console.
TEST(LogFiles, UserLogMissingInASharedLogOfAnEarlierLayoutNamesTheMove)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string shared = MakeLogDirectory(dir, 01777);
    const std::string own = shared + "/nobody";
    const std::string logger = "SharedLogUserLogProbe";
    const auto run = [&] {
        test_support::CCapturedStderr stderrText;
        ApplyLogSettings(OneAppender(logger, "log4cplus::TimeBasedRollingFileAppender",
                                     {{"FilenamePattern", "${UserLogPath}%d{yyMMdd}.probe.log"},
                                      {"layout", "log4cplus::PatternLayout"},
                                      {"layout.ConversionPattern", "%m%n"}}),
                         {"/etc/qor/probe.logconf", "", own + "/", ""});
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");
        log4cplus::Logger::getInstance(logger).removeAllAppenders();
        const std::string printed = stderrText.Take();
        const std::string first = printed.substr(0, printed.find('\n'));
        const std::string start = "log4cplus:WARN Директория журналов пользователя nobody не используется: ";
        int found = 0;
        if (first.compare(0, start.size(), start) == 0) found |= 1;
        const std::string end =
            "; журнал пишется в стандартный поток ошибок; " + std::string(kOlderKitLayout) +
            "; чтобы исправить директорию журналов пользователя, выполните: " + RepairRunForUserLog(own);
        if (first.size() >= end.size() && first.compare(first.size() - end.size(), end.size(), end) == 0) found |= 2;
        if (printed.find("probe line") != std::string::npos) found |= 4;
        return found;
    };
    EXPECT_EQ(1 | 2, test_support::RunAsNobody(run))
        << "1: the first line is about the user's log directory, 2: it names the move, then the command, "
           "4: an info line on standard error";
}

// Settings from an earlier example name the profile's shared "log" (1777)
// itself: its appender is not dropped but falls back as the user's own log
// directory's do, and the line gives the move to a directory of the user's
// rather than a chmod that would shut every other user out.
TEST(LogFiles, SharedLogOfAnEarlierLayoutFallsBackWithTheMove)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    for (const bool fallsBack : {true, false}) {
        SCOPED_TRACE(fallsBack);
        CTempDir dir;
        ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
        const std::string shared = MakeLogDirectory(dir, 01777);
        const std::string fallback = dir / "fallback";
        ASSERT_EQ(0, mkdir(fallback.c_str(), 0700));
        ASSERT_EQ(0, chown(fallback.c_str(), NobodyId(), static_cast<gid_t>(-1)));
        struct stat info;
        ASSERT_EQ(0, stat(shared.c_str(), &info));
        const std::string ownerAndMode = OwnerAndMode(info);
        const std::string logger = std::string("SharedLogProbe") + (fallsBack ? "Fallback" : "Stderr");
        const auto run = [&] {
            test_support::CCapturedStderr stderrText;
            ApplyLogSettings(OneAppender(logger, "log4cplus::FileAppender",
                                         {{"File", shared + "/old.log"},
                                          {"layout", "log4cplus::PatternLayout"},
                                          {"layout.ConversionPattern", "%m%n"}}),
                             {"/etc/qor/probe.logconf", "", shared + "/nobody/", fallsBack ? fallback + "/" : ""});
            LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");
            log4cplus::Logger::getInstance(logger).removeAllAppenders();
            const std::string printed = stderrText.Take();
            int found = 0;
            if (ReadFile(fallback + "/old.log") == "probe line\n") found |= 1;
            if (printed.find("probe line\n") != std::string::npos) found |= 2;
            // The command ends the line.
            if (printed.find("log4cplus:WARN Файл журнала " + shared + "/old.log не используется: директория " +
                             shared + " открыта для записи другим пользователям (" + ownerAndMode +
                             "), файлы журнала в ней не создаются; укажите в настройках журнала ${UserLogPath}; "
                             "строки пишутся в " +
                             (fallsBack ? fallback + "/" : "стандартный поток ошибок") + "; " + kOlderKitLayout +
                             "; чтобы исправить директорию журналов пользователя, выполните: " +
                             RepairRunForUserLog(shared + "/nobody") + "\n") != std::string::npos)
                found |= 4;
            return found;
        };
        EXPECT_EQ((fallsBack ? 1 : 2) | 4, test_support::RunAsNobody(run))
            << "1: in the fallback, 2: on standard error, 4: the line with the move on standard error";
        EXPECT_NE(0, lstat((shared + "/old.log").c_str(), &info)) << "nothing is made in the shared log";
    }
}

// A program's logging set-up in a terminal's tree whose lock it does not
// hold, where another process may be working (a start the terminal is then
// refused to), changes nothing it finds there: an earlier kit's day log
// open to others stays at its name as it was, and so does what a removal
// set aside; the program's lines go to standard error. Holding the lock, the
// set-up repairs both: the log is set aside whole and a private one takes
// its name, and the leftover goes.
class TerminalLog : public ::testing::TestWithParam<bool>
{};

TEST_P(TerminalLog, ChangesNothingUnlessItsLockIsHeld)
{
    const bool locked = GetParam();
    CTempDir dir;
    const std::string profile = dir.PathWithSlash();
    const std::string terminal = profile + "1/shop/2/";
    ASSERT_TRUE(std::filesystem::create_directories(terminal + "log"));
    const std::string day = terminal + "log/261215.kit.log";
    const std::string leftover = terminal + "log/.qor-removed-abcdefghijkl";
    dir.Write("1/shop/2/log/261215.kit.log", "earlier lines\n");
    dir.Write("1/shop/2/log/.qor-removed-abcdefghijkl", "removed lines\n");
    ASSERT_EQ(0, chmod(day.c_str(), 0644));
    struct stat before;
    ASSERT_EQ(0, lstat(day.c_str(), &before));

    const std::string logger = std::string("TerminalLogProbe") + (locked ? "Locked" : "Held");
    CLogCapture log;
    std::string printed;
    {
        test_support::CCapturedStderr stderrText;
        ApplyLogSettings(OneAppender(logger, "log4cplus::FileAppender",
                                     {{"File", day},
                                      {"Append", "true"},
                                      {"layout", "log4cplus::PatternLayout"},
                                      {"layout.ConversionPattern", "%m%n"}}),
                         {"/etc/qor/probe.logconf", "", "", "", profile, locked ? terminal : ""});
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");
        log4cplus::Logger::getInstance(logger).removeAllAppenders();
        printed = stderrText.Take();
    }

    struct stat after;
    ASSERT_EQ(0, lstat(day.c_str(), &after));
    if (!locked) {
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(0644u, after.st_mode & 07777);
        EXPECT_EQ("earlier lines\n", ReadFile(day));
        EXPECT_EQ("removed lines\n", ReadFile(leftover));
        EXPECT_NE(std::string::npos, printed.find("probe line\n")) << printed;
        EXPECT_EQ(1, log.Count("Файл журнала " + day + " не используется: директория " + terminal +
                                   "log/ в дереве терминала, блокировку которого этот процесс не держит",
                               kWar))
            << log.All();
        return;
    }
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(0600u, after.st_mode & 07777);
    EXPECT_EQ("probe line\n", ReadFile(day));
    EXPECT_NE(0, lstat(leftover.c_str(), &after)) << "the leftover stays";
    EXPECT_EQ(std::string::npos, printed.find("probe line")) << printed;
}

INSTANTIATE_TEST_SUITE_P(Logging, TerminalLog, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Locked" : "NotLocked");
});

}  // namespace
