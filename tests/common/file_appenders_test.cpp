// The kit's file appenders, in log4cplus's place: each setting of a site's
// stored settings keeps log4cplus's meaning, every file is opened through
// the directory the walk reached (a directory above it exchanged meanwhile
// changes nothing), a file open to others is narrowed before a line goes
// in, and another user's entry in a rollover's way loses no line.
#include <fcntl.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <log4cplus/spi/loggingevent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/directory_listing.h"
#include "common/logging/file_appenders.h"
#include "common/logging/log_config.h"
#include "common/logging/walked_log_directory.h"
#include "common/repair_deadline.h"
#include "support/AsNobody.h"
#include "support/LogCapture.h"
#include "support/NestedDirectories.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {
using test_support::CLogCapture;
using test_support::CTempDir;
using test_support::kErr;
using test_support::kWar;
using test_support::ModeOf;
using test_support::Names;
using test_support::NobodyId;
using test_support::ReadFile;


using Settings = std::vector<std::pair<std::string, std::string>>;

// Configures logger alone (no additivity) with one appender of
// appenderClass and settings, "${Dir}" the test's directory, "%m%n" its
// layout unless the settings say otherwise.
void Configure(const CTempDir& dir, const std::string& logger, const std::string& appenderClass,
               const Settings& settings)
{
    const std::string appender = "log4cplus.appender." + logger;
    log4cplus::helpers::Properties properties;
    properties.setProperty("log4cplus.logger." + logger, "INFO, " + logger);
    properties.setProperty("log4cplus.additivity." + logger, "false");
    properties.setProperty(appender, appenderClass);
    properties.setProperty(appender + ".layout", "log4cplus::PatternLayout");
    properties.setProperty(appender + ".layout.ConversionPattern", "%m%n");
    for (const auto& setting : settings) properties.setProperty(appender + "." + setting.first, setting.second);
    properties.setProperty("Dir", dir.PathWithSlash());
    ApplyLogSettings(properties);
}

// Closes logger's appenders, as the process's end does.
void CloseAppenders(const std::string& logger)
{
    log4cplus::Logger::getInstance(logger).removeAllAppenders();
}

void Log(const std::string& logger, const std::string& line)
{
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), line);
}

std::string LocalTime(const char* format, std::time_t when)
{
    struct tm local;
    localtime_r(&when, &local);
    std::ostringstream text;
    text << std::put_time(&local, format);
    return text.str();
}

// The kit user's log directory, dir's "log" (nobody's when nobody runs the
// kit, dir then open for it to enter): no other user may write it, and only
// root puts another's entry there.
std::string MakeOwnLog(const CTempDir& dir, bool asNobody = false)
{
    const std::string log = dir / "log";
    EXPECT_EQ(0, mkdir(log.c_str(), 0755));
    EXPECT_EQ(0, chmod(log.c_str(), 0755));
    if (asNobody) {
        EXPECT_EQ(0, chmod(dir.Path().c_str(), 0755));
        EXPECT_EQ(0, chown(log.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    }
    return log;
}

// A child of this process's user that runs step over and over until it is
// killed, or this process ends; its id, -1 when none started.
pid_t StartLoop(const std::function<void()>& step)
{
    const pid_t child = fork();
    if (child != 0) return child;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) step();
}

// Runs check in this process, or in a child process as nobody: what failed,
// empty when it held. The child is started before any thread the check's
// watchdog adds (a fork as a thread starts may inherit its locks held), and
// ends with this process.
std::string CheckedAs(bool asNobody, const char* what, const std::function<std::string()>& check)
{
    if (!asNobody) {
        const test_support::CWatchdog watchdog(what, std::chrono::seconds(120));
        return check();
    }
    int said[2];
    if (pipe(said) != 0) return "no pipe";
    const pid_t child = test_support::StartAsNobody([&] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(said[0]);
        const std::string failed = check();
        const bool told = write(said[1], failed.data(), failed.size()) == static_cast<ssize_t>(failed.size());
        return failed.empty() && told ? 0 : 1;
    });
    close(said[1]);
    const test_support::CWatchdog watchdog(what, std::chrono::seconds(120));
    std::string failed;
    char buffer[512];
    for (ssize_t got; (got = read(said[0], buffer, sizeof buffer)) > 0;) failed.append(buffer, got);
    close(said[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return "no child";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failed + " (the child ended with status " + std::to_string(status) + ")";
    return failed;
}

// The names in directory that begin with start, but name itself.
std::vector<std::string> NamesBeside(const std::string& directory, const std::string& start, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& entry : Names(directory))
        if (entry != name && entry.compare(0, start.size(), start) == 0) found.push_back(entry);
    return found;
}

// The numbers of the lines "<number> x..." that text holds.
std::vector<long> LineNumbers(const std::string& text)
{
    std::vector<long> numbers;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) numbers.push_back(std::atol(line.c_str()));
    return numbers;
}

// --- What each setting means --------------------------------------------

using Files = std::vector<std::pair<std::string, std::string>>;

// A case: settings, a site's file that is there before (name and text, both
// may be empty), what the test does after configuring, and what is in the
// files then. The files' names may hold their period as Dated writes it.
struct Meaning
{
    const char* name;
    const char* appenderClass;
    Settings settings;
    Files before;  // files in log/ before the run
    // Lines logged, then whether the appender is closed before looking.
    int lines;
    bool closed;
    // Files in log/ afterwards and what they hold ("<missing>" when gone);
    // "*" holds any text but none of the lines.
    Files after;
};

void PrintTo(const Meaning& meaning, std::ostream* out)
{
    *out << meaning.name;
}

class SettingsMeaning : public ::testing::TestWithParam<Meaning>
{};

// The first day of when's week (Sunday), as log4cplus starts a WEEKLY period.
std::string WeekOfSunday(std::time_t when)
{
    struct tm local;
    localtime_r(&when, &local);
    local.tm_mday -= local.tm_wday;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return LocalTime("%Y-%W", std::mktime(&local));
}

// name with the period in braces written as log4cplus writes it at when:
// "{day}" (yyyy-MM-dd), "{day-N}" (N days before), "{month}" (yyyy-MM),
// "{week}" (of its Sunday, yyyy-WW), "{yyyyMMdd}".
std::string Dated(const std::string& name, std::time_t when)
{
    const size_t open = name.find('{');
    if (open == std::string::npos) return name;
    const size_t close = name.find('}', open);
    const std::string period = name.substr(open + 1, close - open - 1);
    std::string text;
    if (period == "month")
        text = LocalTime("%Y-%m", when);
    else if (period == "week")
        text = WeekOfSunday(when);
    else if (period == "yyyyMMdd")
        text = LocalTime("%Y%m%d", when);
    else if (period.compare(0, 3, "day") == 0)
        text = LocalTime("%Y-%m-%d", when - (period.size() > 4 ? std::atoi(period.c_str() + 4) : 0) * 24 * 3600);
    return name.substr(0, open) + text + Dated(name.substr(close + 1), when);
}

Files Dated(const Files& files, std::time_t when)
{
    Files dated;
    for (const auto& file : files) dated.emplace_back(Dated(file.first, when), file.second);
    return dated;
}

TEST_P(SettingsMeaning, AsLog4cplusHasThem)
{
    const Meaning& row = GetParam();
    // The files' names are those of the period the run began in: a run that
    // the period's end cut (at midnight, say) is made again, in the next.
    for (int run = 0;; ++run) {
        const std::time_t began = std::time(nullptr);
        const Files before = Dated(row.before, began);
        const Files after = Dated(row.after, began);
        CTempDir dir;
        ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0755));
        // As the kit makes its files: its user's alone.
        for (const auto& file : before) ASSERT_EQ(0, chmod(dir.Write("log/" + file.first, file.second).c_str(), 0600));
        const std::string logger = std::string("Meaning") + row.name;
        CLogCapture log;
        Configure(dir, logger, row.appenderClass, row.settings);
        for (int i = 0; i < row.lines; ++i) Log(logger, "line " + std::to_string(i));
        if (row.closed) CloseAppenders(logger);
        const std::time_t ended = std::time(nullptr);
        if (run == 0 && (Dated(row.before, ended) != before || Dated(row.after, ended) != after)) {
            CloseAppenders(logger);
            continue;
        }

        for (const auto& file : after) {
            const std::string text = ReadFile(dir / ("log/" + file.first));
            if (file.second == "*")
                EXPECT_EQ(std::string::npos, text.find("line ")) << file.first << ": " << text;
            else
                EXPECT_EQ(file.second, text) << file.first;
        }
        EXPECT_EQ(0, log.Count("Файл журнала", kErr)) << log.All();
        CloseAppenders(logger);
        return;
    }
}

std::vector<Meaning> Meanings()
{
    return {
        Meaning{"AppendFalseEmptiesTheFileFirst",
                "log4cplus::FileAppender",
                {{"File", "${Dir}log/a.log"}},
                {{"a.log", "earlier\n"}},
                1,
                false,
                {{"a.log", "line 0\n"}}},
        Meaning{"AppendTrueKeepsIt",
                "log4cplus::FileAppender",
                {{"File", "${Dir}log/a.log"}, {"Append", "true"}},
                {{"a.log", "earlier\n"}},
                1,
                false,
                {{"a.log", "earlier\nline 0\n"}}},
        Meaning{"ImmediateFlushWritesEachLine",
                "log4cplus::FileAppender",
                {{"File", "${Dir}log/a.log"}, {"ImmediateFlush", "true"}},
                {},
                2,
                false,
                {{"a.log", "line 0\nline 1\n"}}},
        Meaning{"WithoutImmediateFlushLinesWaitForTheClose",
                "log4cplus::FileAppender",
                {{"File", "${Dir}log/a.log"}, {"ImmediateFlush", "false"}},
                {},
                2,
                false,
                {{"a.log", ""}}},
        Meaning{"WithoutImmediateFlushTheCloseWritesThem",
                "log4cplus::FileAppender",
                {{"File", "${Dir}log/a.log"}, {"ImmediateFlush", "false"}},
                {},
                2,
                true,
                {{"a.log", "line 0\nline 1\n"}}},
        Meaning{"LayoutFormatsTheLine",
                "log4cplus::FileAppender",
                {{"File", "${Dir}log/a.log"}, {"layout.ConversionPattern", "<%c> %m%n"}},
                {},
                1,
                false,
                {{"a.log", "<MeaningLayoutFormatsTheLine> line 0\n"}}},
        Meaning{"DailyRollsOnCloseToTheDaysName",
                "log4cplus::DailyRollingFileAppender",
                {{"File", "${Dir}log/d.log"}},
                {},
                1,
                true,
                {{"d.log.{day}", "line 0\n"}}},
        Meaning{"DailyKeepsAnEarlierFileOfTheDayAsItsFirstBackup",
                "log4cplus::DailyRollingFileAppender",
                {{"File", "${Dir}log/d.log"}},
                {{"d.log.{day}", "earlier\n"}},
                1,
                true,
                {{"d.log.{day}", "line 0\n"}, {"d.log.{day}.1", "earlier\n"}}},
        Meaning{"DailyWithoutRollOnCloseKeepsItsFile",
                "log4cplus::DailyRollingFileAppender",
                {{"File", "${Dir}log/d.log"}, {"RollOnClose", "false"}},
                {},
                1,
                true,
                {{"d.log", "line 0\n"}, {"d.log.{day}", "<missing>"}}},
        Meaning{"ScheduleMonthlyNamesTheMonth",
                "log4cplus::DailyRollingFileAppender",
                {{"File", "${Dir}log/d.log"}, {"Schedule", "MONTHLY"}},
                {},
                1,
                true,
                {{"d.log.{month}", "line 0\n"}}},
        Meaning{"ScheduleIsReadWithoutRegardToCase",
                "log4cplus::DailyRollingFileAppender",
                {{"File", "${Dir}log/d.log"}, {"Schedule", "monthly"}},
                {},
                1,
                true,
                {{"d.log.{month}", "line 0\n"}}},
        Meaning{"ScheduleWeeklyNamesTheWeekItBegan",
                "log4cplus::DailyRollingFileAppender",
                {{"File", "${Dir}log/d.log"}, {"Schedule", "WEEKLY"}},
                {},
                1,
                true,
                {{"d.log.{week}", "line 0\n"}}},
        Meaning{"DatePatternNamesTheFile",
                "log4cplus::DailyRollingFileAppender",
                {{"File", "${Dir}log/d.log"}, {"DatePattern", "%Y%m%d"}},
                {},
                1,
                true,
                {{"d.log.{yyyyMMdd}", "line 0\n"}}},
        Meaning{"FilenamePatternNamesTheDaysFile",
                "log4cplus::TimeBasedRollingFileAppender",
                {{"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.t.log"}, {"Append", "true"}},
                {{"{day}.t.log", "earlier\n"}},
                1,
                true,
                {{"{day}.t.log", "earlier\nline 0\n"}}},
        Meaning{"TimeBasedFileTakesThePeriodsNameOnClose",
                "log4cplus::TimeBasedRollingFileAppender",
                {{"File", "${Dir}log/t.log"}, {"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.t.log"}},
                {},
                1,
                true,
                {{"{day}.t.log", "line 0\n"}, {"t.log", "<missing>"}}},
        Meaning{"MaxHistoryKeepsThatManyPeriodsBack",
                "log4cplus::TimeBasedRollingFileAppender",
                {{"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.t.log"}, {"MaxHistory", "3"}},
                {{"{day-3}.t.log", "3\n"}, {"{day-4}.t.log", "4\n"}, {"{day-9}.t.log", "9\n"}},
                0,
                false,
                {{"{day-3}.t.log", "3\n"}, {"{day-4}.t.log", "<missing>"}, {"{day-9}.t.log", "<missing>"}}},
        Meaning{"CleanHistoryOnStartKeepsOnlyThePeriodsFile",
                "log4cplus::TimeBasedRollingFileAppender",
                {{"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.t.log"},
                 {"MaxHistory", "3"},
                 {"CleanHistoryOnStart", "true"},
                 {"Append", "true"}},
                {{"{day}.t.log", "0\n"}, {"{day-1}.t.log", "1\n"}, {"{day-9}.t.log", "9\n"}},
                0,
                false,
                {{"{day}.t.log", "0\n"}, {"{day-1}.t.log", "<missing>"}, {"{day-9}.t.log", "<missing>"}}},
        Meaning{"UseLockFileMakesTheNamedLockFile",
                "log4cplus::FileAppender",
                {{"File", "${Dir}log/a.log"}, {"UseLockFile", "true"}, {"LockFile", "${Dir}log/named.lock"}},
                {},
                1,
                false,
                {{"a.log", "line 0\n"}, {"named.lock", ""}}},
        Meaning{"UseLockFileWithoutLockFileNamesItAfterFile",
                "log4cplus::RollingFileAppender",
                {{"File", "${Dir}log/a.log"}, {"UseLockFile", "true"}},
                {},
                1,
                false,
                {{"a.log", "line 0\n"}, {"a.log.lock", ""}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Common, SettingsMeaning, ::testing::ValuesIn(Meanings()),
                         [](const ::testing::TestParamInfo<Meaning>& info) { return std::string(info.param.name); });

// MaxFileSize and MaxBackupIndex: past the size the file moves on to .1, the
// older ones one number on, as many as kept; the newest lines stay in File.
TEST(FileAppenders, SizeRollingKeepsMaxBackupIndexFilesOfAboutMaxFileSize)
{
    CTempDir dir;
    const std::string logger = "SizeRollingProbe";
    Configure(dir, logger, "log4cplus::RollingFileAppender",
              {{"File", "${Dir}log/r.log"}, {"MaxFileSize", "200KB"}, {"MaxBackupIndex", "2"}});
    const std::string line(1023, 'x');
    for (int i = 0; i < 1000; ++i) Log(logger, line);
    Log(logger, "last");
    CloseAppenders(logger);

    for (const char* file : {"log/r.log", "log/r.log.1", "log/r.log.2"}) {
        struct stat info;
        ASSERT_EQ(0, lstat((dir / file).c_str(), &info)) << file;
        EXPECT_GE(200 * 1024 + 1024, info.st_size) << file;
        EXPECT_EQ(0600u, info.st_mode & 07777) << file;
    }
    EXPECT_NE(0, access((dir / "log/r.log.3").c_str(), F_OK));
    const std::string current = ReadFile(dir / "log/r.log");
    EXPECT_EQ("last\n", current.substr(current.size() - 5));
}

// --- Writers that share File through one day ------------------------------

// A rolling appender whose File is closed into the period's name at its
// close (RollOnClose), as two processes of the programs and two appenders
// of one process configure it.
struct SharedFile
{
    const char* name;
    const char* appenderClass;
    Settings settings;
};

void PrintTo(const SharedFile& shared, std::ostream* out)
{
    *out << shared.name;
}

class SharedFileOfOneDay : public ::testing::TestWithParam<std::tuple<SharedFile, bool>>
{};

// A writer of the test: a logger of this process, or of a child process
// the test drives a step at a time.
class CWriter
{
public:
    CWriter(const CTempDir& dir, const SharedFile& row, std::string logger, bool ownProcess)
        : m_dir(dir), m_row(row), m_logger(std::move(logger))
    {
        if (!ownProcess) return;
        int steps[2];
        int done[2];
        if (pipe(steps) != 0 || pipe(done) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(steps[1]);
            close(done[0]);
            char step;
            while (read(steps[0], &step, 1) == 1 && step != 'q') {
                Do(step);
                if (write(done[1], &step, 1) != 1) break;
            }
            // Not exit(): the appenders this process inherited are the
            // parent's to close.
            _exit(0);
        }
        close(steps[0]);
        close(done[1]);
        m_steps = steps[1];
        m_done = done[0];
    }
    ~CWriter()
    {
        if (m_pid <= 0) return;
        const char quit = 'q';
        static_cast<void>(write(m_steps, &quit, 1));
        close(m_steps);
        close(m_done);
        waitpid(m_pid, nullptr, 0);
    }
    CWriter(const CWriter&) = delete;
    CWriter& operator=(const CWriter&) = delete;

    // 'o' configures the appender, 'l' logs the next line, 'c' closes it.
    bool Step(char step)
    {
        if (step == 'l') m_lines.push_back(m_logger + " " + std::to_string(m_lines.size()));
        if (m_pid < 0) {
            Do(step);
            return true;
        }
        char done = 0;
        return write(m_steps, &step, 1) == 1 && read(m_done, &done, 1) == 1 && done == step;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void Do(char step)
    {
        if (step == 'o') Configure(m_dir, m_logger, m_row.appenderClass, m_row.settings);
        if (step == 'l') Log(m_logger, m_logger + " " + std::to_string(m_next++));
        if (step == 'c') CloseAppenders(m_logger);
    }

    const CTempDir& m_dir;
    const SharedFile& m_row;
    const std::string m_logger;
    pid_t m_pid = -1;
    int m_steps = -1;
    int m_done = -1;
    int m_next = 0;
    std::vector<std::string> m_lines;
};

// Two appenders of this process and one of another share File. Each closes
// twice (rolling File into the period's name) while the others have it open
// and write on: every line of every writer is in the log directory once.
// What the writers' lines came to in dir's log directory: empty when each
// is there once.
std::string SharedWritersLines(const CTempDir& dir, const SharedFile& row)
{
    CWriter a(dir, row, std::string("SharedA") + row.name, false);
    CWriter b(dir, row, std::string("SharedB") + row.name, false);
    CWriter c(dir, row, std::string("SharedC") + row.name, true);
    CWriter* const writers[] = {&a, &b, &c};
    bool stepped = true;
    const auto steps = [&](const CWriter* except, char step) {
        for (CWriter* writer : writers)
            if (writer != except) stepped = writer->Step(step) && stepped;
    };
    steps(nullptr, 'o');
    for (int round = 0; round < 2; ++round) {
        for (CWriter* closing : writers) {
            steps(nullptr, 'l');
            stepped = closing->Step('c') && stepped;
            steps(closing, 'l');
            stepped = closing->Step('o') && stepped;
            steps(nullptr, 'l');
        }
    }
    steps(nullptr, 'c');
    if (!stepped) return "a writer did not take its step";

    std::string kept;
    for (const std::string& name : Names(dir / "log")) kept += ReadFile(dir / ("log/" + name));
    std::string failed;
    for (const CWriter* writer : writers)
        for (const std::string& line : writer->Lines()) {
            size_t count = 0;
            for (size_t at = kept.find(line + "\n"); at != std::string::npos; at = kept.find(line + "\n", at + 1))
                if (at == 0 || kept[at - 1] == '\n') ++count;
            if (count != 1) failed += line + " kept " + std::to_string(count) + " times; ";
        }
    return failed.empty() ? "" : failed + "in " + ::testing::PrintToString(Names(dir / "log"));
}

// Two appenders of this process and one of another share File. Each closes
// twice (rolling File into the period's name) while the others have it open
// and write on: every line of every writer is in the log directory once. As
// root, and as a register's user (nobody, in a log directory of its own).
TEST_P(SharedFileOfOneDay, KeepsEveryLineOfEveryWriterOnce)
{
    const SharedFile& row = std::get<0>(GetParam());
    const bool asNobody = std::get<1>(GetParam());
    if (asNobody && !test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    if (asNobody) {
        ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
        ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0755));
        ASSERT_EQ(0, chown((dir / "log").c_str(), NobodyId(), static_cast<gid_t>(-1)));
    }
    // Here without a watchdog: the writers' forks come before any thread,
    // and every step waits on a pipe that a writer's end closes.
    EXPECT_EQ("", asNobody ? CheckedAs(true, "writers that share a file", [&] { return SharedWritersLines(dir, row); })
                           : SharedWritersLines(dir, row));
}

INSTANTIATE_TEST_SUITE_P(
    Common, SharedFileOfOneDay,
    ::testing::Combine(
        ::testing::Values(SharedFile{"TimeBased",
                                     "log4cplus::TimeBasedRollingFileAppender",
                                     {{"File", "${Dir}log/kit.log"},
                                      {"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.t.log"}}},
                          SharedFile{"Daily", "log4cplus::DailyRollingFileAppender", {{"File", "${Dir}log/d.log"}}}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<SharedFile, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "AsNobody" : "AsRoot");
    });

// --- The directories an appender makes ------------------------------------

struct MadeDirectories
{
    const char* name;
    const char* appenderClass;
    Settings settings;  // naming a file in "${Dir}a/b/"
};

void PrintTo(const MadeDirectories& row, std::ostream* out)
{
    *out << row.name;
}

class DirectoriesAnAppenderMakes : public ::testing::TestWithParam<MadeDirectories>
{};

// Every directory missing above an appender's file is made writable by its
// owner alone, whatever the umask (0700 inside one only its owner may
// enter): another user who could write it would make its names first.
TEST_P(DirectoriesAnAppenderMakes, AreWritableByTheirOwnerAlone)
{
    const MadeDirectories& row = GetParam();
    for (const mode_t above : {0755, 0700}) {
        CTempDir dir;
        ASSERT_EQ(0, chmod(dir.Path().c_str(), above));
        const std::string logger = std::string("MadeDirectoriesProbe") + row.name;
        {
            const test_support::CUmask mask(0);
            Configure(dir, logger, row.appenderClass, row.settings);
        }
        Log(logger, "line");
        CloseAppenders(logger);
        for (const char* made : {"a", "a/b"})
            EXPECT_EQ(above, ModeOf(dir / made)) << made << " below 0" << std::oct << above;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Common, DirectoriesAnAppenderMakes,
    ::testing::Values(
        MadeDirectories{"File", "log4cplus::FileAppender", {{"File", "${Dir}a/b/f.log"}, {"CreateDirs", "true"}}},
        MadeDirectories{"FileWithLockFile",
                        "log4cplus::FileAppender",
                        {{"File", "${Dir}a/b/f.log"}, {"CreateDirs", "true"}, {"UseLockFile", "true"}}},
        MadeDirectories{"Rolling", "log4cplus::RollingFileAppender", {{"File", "${Dir}a/b/r.log"}}},
        MadeDirectories{"Daily", "log4cplus::DailyRollingFileAppender", {{"File", "${Dir}a/b/d.log"}}},
        MadeDirectories{"TimeBased",
                        "log4cplus::TimeBasedRollingFileAppender",
                        {{"FilenamePattern", "${Dir}a/b/%d{yyMMdd}.t.log"}}}),
    [](const ::testing::TestParamInfo<MadeDirectories>& info) { return std::string(info.param.name); });

// --- A file open to others is narrowed first ------------------------------

struct OpenFile
{
    const char* name;
    const char* appenderClass;
    mode_t mode;
};

void PrintTo(const OpenFile& file, std::ostream* out)
{
    *out << file.name;
}

class OpenLogFiles : public ::testing::TestWithParam<OpenFile>
{};

// A site's log from before, open to group or others: its lines stay whole
// in a file beside it, made its user's alone, and the kit's go into a fresh
// file at its name, its user's alone.
TEST_P(OpenLogFiles, AreSetAsideBeforeALineGoesIn)
{
    const OpenFile& row = GetParam();
    CTempDir dir;
    MakeOwnLog(dir);
    const std::string file = dir.Write("log/site.log", "site's line\n");
    ASSERT_EQ(0, chmod(file.c_str(), row.mode));
    const std::string logger = std::string("OpenFileProbe") + row.name;
    CLogCapture log;
    Configure(dir, logger, row.appenderClass, {{"File", "${Dir}log/site.log"}, {"Append", "true"}});
    Log(logger, "kit's line");

    EXPECT_EQ(0600u, ModeOf(file));
    EXPECT_EQ("kit's line\n", ReadFile(file));
    const std::vector<std::string> aside = NamesBeside(dir / "log", "site~", "site.log");
    ASSERT_EQ(1u, aside.size()) << ::testing::PrintToString(Names(dir / "log"));
    EXPECT_EQ("site's line\n", ReadFile(dir / ("log/" + aside[0])));
    EXPECT_EQ(0600u, ModeOf(dir / ("log/" + aside[0])));
    char mode[8];
    std::snprintf(mode, sizeof mode, "0%o", static_cast<unsigned>(row.mode));
    const std::string said =
        "Файл журнала " + file + " был доступен группе или остальным (владелец root, права " + mode + ")";
    EXPECT_EQ(1, log.Count(said, kWar)) << log.All();
    CloseAppenders(logger);
}

struct SparseLog
{
    const char* name;
    bool asNobody;      // the kit runs as nobody, not root
    bool anotherUsers;  // the log is the other one's of the two, not the kit user's
};

void PrintTo(const SparseLog& row, std::ostream* out)
{
    *out << row.name;
}

class SparseOpenLog : public ::testing::TestWithParam<SparseLog>
{};

// An earlier kit's log, open to all, 4 GiB long (holes only), made by the
// kit's user or by another: the start neither reads, writes nor copies it.
// Its inode keeps its lines, set aside beside its name when it is the kit
// user's, at its name when another's (the kit's lines going beside it), and
// the disk holds what it held. A copy that skips the holes costs no blocks
// either: the inode tells it.
TEST_P(SparseOpenLog, CostsTheStartNothing)
{
    const SparseLog& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    const uid_t kit = row.asNobody ? NobodyId() : 0;
    const uid_t owner = row.anotherUsers ? (row.asNobody ? 0 : NobodyId()) : kit;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0755));
    ASSERT_EQ(0, chown((dir / "log").c_str(), kit, static_cast<gid_t>(-1)));
    const std::string file = dir.Write("log/app.log", "before\n");
    ASSERT_EQ(0, chmod(file.c_str(), 0666));
    ASSERT_EQ(0, truncate(file.c_str(), off_t{4} << 30));
    ASSERT_EQ(0, chown(file.c_str(), owner, static_cast<gid_t>(-1)));
    struct stat planted;
    ASSERT_EQ(0, lstat(file.c_str(), &planted));
    const auto blocks = [&] {
        blkcnt_t all = 0;
        for (const std::string& name : Names(dir / "log")) {
            struct stat info;
            if (lstat((dir / ("log/" + name)).c_str(), &info) == 0) all += info.st_blocks;
        }
        return all;
    };
    const blkcnt_t before = blocks();

    EXPECT_EQ(
        "", CheckedAs(row.asNobody, "a start beside a sparse log", [&] {
            const std::string logger = "SparseOpenLogProbe";
            const test_support::CCapturedStderr quiet;
            Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}log/app.log"}, {"Append", "true"}});
            Log(logger, "kit's line");
            CloseAppenders(logger);
            return std::string();
        }));
    // A few blocks for the line and the directory's growth, never a copy.
    EXPECT_GE(before + 64, blocks());
    const std::vector<std::string> beside = NamesBeside(dir / "log", "app~", "app.log");
    ASSERT_EQ(1u, beside.size()) << ::testing::PrintToString(Names(dir / "log"));
    const std::string besidePath = dir / ("log/" + beside[0]);
    // Where the planted inode is now, and where the kit's line went.
    const std::string kept = row.anotherUsers ? file : besidePath;
    const std::string kits = row.anotherUsers ? besidePath : file;
    struct stat info;
    ASSERT_EQ(0, lstat(kept.c_str(), &info));
    EXPECT_EQ(planted.st_ino, info.st_ino);
    EXPECT_EQ(planted.st_dev, info.st_dev);
    EXPECT_EQ(off_t{4} << 30, info.st_size);
    EXPECT_EQ(owner, info.st_uid);
    EXPECT_EQ(row.anotherUsers ? 0666u : 0600u, info.st_mode & 07777);
    // Their first bytes, read no further: a file may be 4 GiB long.
    const auto head = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string text(64, '\0');
        in.read(&text[0], static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        return text;
    };
    EXPECT_EQ(0u, head(kept).find("before\n"));
    EXPECT_EQ("kit's line\n", head(kits));
    // The test support keeps the log directory's files: none is 4 GiB long
    // then, wherever the kit left the planted one.
    for (const std::string& name : Names(dir / "log")) EXPECT_EQ(0, truncate((dir / ("log/" + name)).c_str(), 0));
}

INSTANTIATE_TEST_SUITE_P(Common, SparseOpenLog,
                         ::testing::Values(SparseLog{"OwnAsRoot", false, false}, SparseLog{"OwnAsNobody", true, false},
                                           SparseLog{"AnotherUsersAsRoot", false, true},
                                           SparseLog{"RootsAsNobody", true, true}),
                         [](const ::testing::TestParamInfo<SparseLog>& info) { return std::string(info.param.name); });

// A log directory filled (by an earlier layout, a crash loop) with three
// times as many names as one look reads, and what an earlier removal set aside among them: the
// start's one look reads no more names than its bound, says so, and its
// lines go in. Names are counted, not time: the count is the same on any
// machine, and the look's time bound only makes it smaller.
TEST(FileAppenders, FullLogDirectoryCostsAStartNoMoreThanItsBound)
{
    CTempDir dir;
    ASSERT_EQ(0, mkdir((dir / "shared").c_str(), 0755));
    ASSERT_EQ(0, chmod((dir / "shared").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "shared/.qor-removed-aaaaaaaaaaaa").c_str(), 0700));
    const int log = open((dir / "shared").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, log);
    for (size_t i = 0; i < 3 * kNamesLookedAt; ++i) {
        const int fd = openat(log, ("n" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_LE(0, fd);
        close(fd);
    }
    close(log);

    const std::string logger = "FullSharedLogProbe";
    CLogCapture capture;
    testing::internal::CaptureStderr();
    const unsigned long before = NamesListed();
    {
        const test_support::CWatchdog watchdog("a start in a full log directory", std::chrono::seconds(120));
        Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}shared/app.log"}});
        Log(logger, "line");
        CloseAppenders(logger);
    }
    const unsigned long read = NamesListed() - before;
    testing::internal::GetCapturedStderr();
    // The look reads its bound's names and the one past them; the empty
    // set-aside directory, when among them, costs its own "." and "..".
    EXPECT_LE(read, kNamesLookedAt + 1 + 2);
    EXPECT_LT(0u, read);
    EXPECT_EQ("line\n", ReadFile(dir / "shared/app.log"));
    EXPECT_EQ(
        1, capture.Count("директория просмотрена не вся (не более " + std::to_string(kNamesLookedAt) + " имён", kWar))
        << capture.All();
}

// Another user's file stands at File all day: the day's ten starts write
// into one file of the kit's beside it.
TEST(FileAppenders, TenStartsOfOneDayShareOneFileBeside)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    // The starts of one day: a run that midnight cut is made again, in the
    // next day.
    for (int run = 0;; ++run) {
        const std::string day = LocalTime("%Y-%m-%d", std::time(nullptr));
        CTempDir dir;
        MakeOwnLog(dir);
        const std::string theirs = dir.Write("log/app.log", "their line\n");
        ASSERT_EQ(0, chown(theirs.c_str(), NobodyId(), static_cast<gid_t>(-1)));
        const std::string logger = "TenStartsProbe";
        std::string expected;
        {
            const test_support::CCapturedStderr quiet;
            for (int start = 0; start < 10; ++start) {
                Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}log/app.log"}, {"Append", "true"}});
                Log(logger, "start " + std::to_string(start));
                CloseAppenders(logger);
                expected += "start " + std::to_string(start) + "\n";
            }
        }
        if (run == 0 && LocalTime("%Y-%m-%d", std::time(nullptr)) != day) continue;
        EXPECT_EQ("their line\n", ReadFile(theirs));
        const std::vector<std::string> beside = NamesBeside(dir / "log", "app", "app.log");
        ASSERT_EQ(1u, beside.size()) << ::testing::PrintToString(beside);
        EXPECT_EQ(expected, ReadFile(dir / ("log/" + beside[0])));
        return;
    }
}

INSTANTIATE_TEST_SUITE_P(Common, OpenLogFiles,
                         ::testing::Values(OpenFile{"ReadableByAll", "log4cplus::FileAppender", 0644},
                                           OpenFile{"WritableByTheGroup", "log4cplus::FileAppender", 0660},
                                           OpenFile{"WritableByAll", "log4cplus::FileAppender", 0666},
                                           OpenFile{"RollingReadableByOthers", "log4cplus::RollingFileAppender", 0604},
                                           OpenFile{"DailyReadableByTheGroup", "log4cplus::DailyRollingFileAppender",
                                                    0640}),
                         [](const ::testing::TestParamInfo<OpenFile>& info) { return std::string(info.param.name); });

// --- An own log the kit refuses ---------------------------------------------

// A log directory of the user the check runs as (0755) in dir, holding
// log/app.log, that user's, 0666, "before\n", with a second link that
// another user made elsewhere in dir.
void PlantLinkedOwnLog(const CTempDir& dir, uid_t user)
{
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "theirs").c_str(), 0755));
    const std::string file = dir.Write("log/app.log", "before\n");
    ASSERT_EQ(0, chmod(file.c_str(), 0666));
    ASSERT_EQ(0, link(file.c_str(), (dir / "theirs/held").c_str()));
    ASSERT_EQ(0, chown(file.c_str(), user, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chown((dir / "log").c_str(), user, static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chown((dir / "theirs").c_str(), user == 0 ? NobodyId() : 0, static_cast<gid_t>(-1)));
}

// What the linked log and the file beside it hold once lines were logged:
// empty when the log is whole and one file of the user's beside it holds
// every line.
std::string LinesWentBeside(const CTempDir& dir, const std::vector<std::string>& lines)
{
    const std::string file = dir / "log/app.log";
    struct stat info;
    if (lstat(file.c_str(), &info) != 0 || info.st_nlink != 2 || ReadFile(file) != "before\n")
        return "the linked log was changed: " + ReadFile(file);
    const std::vector<std::string> beside = NamesBeside(dir / "log", "app", "app.log");
    if (beside.size() != 1) return "files beside: " + ::testing::PrintToString(beside);
    const std::string besidePath = dir / ("log/" + beside[0]);
    if (lstat(besidePath.c_str(), &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 07777) != 0600)
        return beside[0] + " is not the user's alone";
    const std::string written = ReadFile(besidePath);
    for (const std::string& line : lines)
        if (written.find(line + "\n") == std::string::npos) return line + " missing from " + written;
    return "";
}

class LinkedOwnLog : public ::testing::TestWithParam<bool>
{};

// An earlier kit's log, open to others, that another user linked: the kit
// may neither write it nor set it aside, and leaves it whole; its lines go
// to a file of its user's beside it, at once.
TEST_P(LinkedOwnLog, NeverSilencesTheAppender)
{
    const bool asNobody = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    PlantLinkedOwnLog(dir, asNobody ? NobodyId() : 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(
        "", CheckedAs(asNobody, "logging into a linked log", [&] {
            const std::string logger = "LinkedOwnLogProbe";
            testing::internal::CaptureStderr();
            Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}log/app.log"}, {"Append", "true"}});
            for (int i = 0; i < 3; ++i) Log(logger, "line " + std::to_string(i));
            CloseAppenders(logger);
            testing::internal::GetCapturedStderr();
            return LinesWentBeside(dir, {"line 0", "line 1", "line 2"});
        }));
}

// The same log as the root logger's, with a directory an earlier removal
// set aside in the log directory that cannot be removed now, and no delay
// between tries: the lines about the log and the directory never re-enter
// the appender from within itself, the start ends and every line is
// written. (The kit as a register's user: what stays aside holds root's.)
TEST(LinkedOwnLog, OfTheRootLoggerBesideWhatCannotBeRemovedEndsTheStart)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    PlantLinkedOwnLog(dir, NobodyId());
    if (HasFatalFailure()) return;
    const std::string aside = dir / "log/.qor-removed-aaaaaaaaaaaa";
    ASSERT_EQ(0, mkdir(aside.c_str(), 0700));
    ASSERT_EQ(0, mkdir((aside + "/roots").c_str(), 0755));
    dir.Write("log/.qor-removed-aaaaaaaaaaaa/roots/file", "root's\n");
    ASSERT_EQ(0, chown(aside.c_str(), NobodyId(), static_cast<gid_t>(-1)));

    EXPECT_EQ("", CheckedAs(true, "a start beside what cannot be removed", [&] {
                  log4cplus::helpers::Properties properties;
                  properties.setProperty("log4cplus.rootLogger", "INFO, Root");
                  properties.setProperty("log4cplus.appender.Root", "log4cplus::FileAppender");
                  properties.setProperty("log4cplus.appender.Root.File", dir / "log/app.log");
                  properties.setProperty("log4cplus.appender.Root.Append", "true");
                  properties.setProperty("log4cplus.appender.Root.ReopenDelay", "0");
                  properties.setProperty("log4cplus.appender.Root.layout", "log4cplus::PatternLayout");
                  properties.setProperty("log4cplus.appender.Root.layout.ConversionPattern", "%m%n");
                  testing::internal::CaptureStderr();
                  ApplyLogSettings(properties);
                  for (int i = 0; i < 3; ++i) LOG4CPLUS_INFO(log4cplus::Logger::getRoot(), "line " + std::to_string(i));
                  testing::internal::GetCapturedStderr();
                  return LinesWentBeside(dir, {"line 0", "line 1", "line 2"});
              }));
    EXPECT_EQ("root's\n", ReadFile(aside + "/roots/file"));
}

INSTANTIATE_TEST_SUITE_P(Common, LinkedOwnLog, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "AsNobody" : "AsRoot");
});

// --- Another user's directory in a rollover's way -------------------------

struct Backups
{
    const char* name;
    int maxBackupIndex;
    int kilobytes;  // written in all, MaxFileSize being 200
    int levels;     // of the directory planted, one inside the other
};

void PrintTo(const Backups& backups, std::ostream* out)
{
    *out << backups.name;
}

class ForeignBackup : public ::testing::TestWithParam<Backups>
{};

// Another user's directory, not empty, at File.1 in the kit user's log before a
// run that rolls over, however deep: it stays whole and theirs, the row of
// backups ends there, File.1's lines go to a file of the kit's beside it
// (the one before dropped, as the oldest is), and the lines kept run
// unbroken to the last. Nothing else is made.
TEST_P(ForeignBackup, DirectoryAtTheFirstBackupStaysAndLosesNoLineKept)
{
    const Backups& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    MakeOwnLog(dir);
    const std::string planted = dir / "log/r.log.1";
    ASSERT_TRUE(test_support::PlantNestedDirectories(planted, row.levels, NobodyId()));

    const std::string logger = std::string("ForeignBackupProbe") + row.name;
    Configure(dir, logger, "log4cplus::RollingFileAppender",
              {{"File", "${Dir}log/r.log"},
               {"MaxFileSize", "200KB"},
               {"MaxBackupIndex", std::to_string(row.maxBackupIndex)}});
    long number = 0;
    const std::string padding(1000, 'x');
    for (int i = 0; i < row.kilobytes; ++i) Log(logger, std::to_string(number++) + " " + padding);
    CloseAppenders(logger);

    struct stat info;
    ASSERT_EQ(0, lstat(planted.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(NobodyId(), info.st_uid);
    const std::vector<std::string> beside = NamesBeside(dir / "log", "r.log~", "r.log.1");
    ASSERT_EQ(1u, beside.size()) << ::testing::PrintToString(Names(dir / "log"));
    std::vector<long> kept = LineNumbers(ReadFile(dir / ("log/" + beside[0])));
    const std::vector<long> current = LineNumbers(ReadFile(dir / "log/r.log"));
    kept.insert(kept.end(), current.begin(), current.end());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(number - 1, kept.back());
    for (size_t i = 1; i < kept.size(); ++i) ASSERT_EQ(kept[i - 1] + 1, kept[i]) << "a line lost or out of order";
    ASSERT_EQ(0, lstat((dir / "log/r.log").c_str(), &info));
    EXPECT_GE(200 * 1024 + 1024, info.st_size);
    EXPECT_EQ(3u, Names(dir / "log").size()) << ::testing::PrintToString(Names(dir / "log"));
}

INSTANTIATE_TEST_SUITE_P(Common, ForeignBackup,
                         ::testing::Values(Backups{"OneBackup", 1, 300, 1}, Backups{"ThreeBackups", 3, 700, 1},
                                           Backups{"SeventyLevels", 3, 700, 70}),
                         [](const ::testing::TestParamInfo<Backups>& info) { return std::string(info.param.name); });

// Gives the repairs begun while it lives time of their own, and puts the
// time before it back.
class RepairTimeGuard
{
public:
    explicit RepairTimeGuard(RemovalDeadline::duration time) : m_before(SetRepairTime(time)) {}
    ~RepairTimeGuard() { SetRepairTime(m_before); }
    RepairTimeGuard(const RepairTimeGuard&) = delete;
    RepairTimeGuard& operator=(const RepairTimeGuard&) = delete;

private:
    const RemovalDeadline::duration m_before;
};

// What an earlier run set aside, taken over and not removed in its time, is
// removed at the next start.
TEST(FileAppenders, WhatARunLeftAsideIsRemovedAtTheNextStart)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    MakeOwnLog(dir);
    const std::string planted = dir / "log/r.log.1";
    ASSERT_TRUE(test_support::PlantNestedDirectories(planted, 70, NobodyId()));
    ASSERT_TRUE(test_support::LeaveAsideTakenOver(planted));
    ASSERT_EQ(1u, Names(dir / "log").size());

    const std::string logger = "LeftAsideProbe";
    {
        // A start of its own, with time for the 70 levels, whatever repair
        // window a case before it in this process left running.
        const RepairTimeGuard time(std::chrono::seconds(60));
        Configure(dir, logger, "log4cplus::RollingFileAppender", {{"File", "${Dir}log/r.log"}});
        Log(logger, "line");
        CloseAppenders(logger);
    }
    EXPECT_EQ(std::vector<std::string>{"r.log"}, Names(dir / "log"));
}

// --- An entry left at a file appender's own name ----------------------

// What another user left at the name an appender opens, in the kit user's
// log directory: at, the name; theirs, a file of nobody's beside it.
// (The kit user's or root's own entry there is refused and stays: LogFiles.)
struct LogEntryPlant
{
    const char* name;
    void (*plant)(const std::string& at, const std::string& theirs);
};

void PrintTo(const LogEntryPlant& planted, std::ostream* out)
{
    *out << planted.name;
}

const LogEntryPlant kLogEntryPlants[] = {
    {"AnotherUsersSymlink",
     [](const std::string& at, const std::string& theirs) {
         ASSERT_EQ(0, symlink(theirs.c_str(), at.c_str()));
         ASSERT_EQ(0, lchown(at.c_str(), NobodyId(), static_cast<gid_t>(-1)));
     }},
    {"HardLinkToAnotherUsersFile",
     [](const std::string& at, const std::string& theirs) { ASSERT_EQ(0, link(theirs.c_str(), at.c_str())); }},
    {"AnotherUsersDirectory",
     [](const std::string& at, const std::string& theirs) {
         ASSERT_EQ(0, mkdir(at.c_str(), 0755));
         ASSERT_EQ(0, link(theirs.c_str(), (at + "/held").c_str()));
         ASSERT_EQ(0, chown(at.c_str(), NobodyId(), static_cast<gid_t>(-1)));
     }},
    {"AnotherUsersSeventyLevels",
     [](const std::string& at, const std::string&) {
         ASSERT_TRUE(test_support::PlantNestedDirectories(at, 70, NobodyId()));
     }},
};

class EntryAtTheLogsName : public ::testing::TestWithParam<std::tuple<LogEntryPlant, const char*>>
{};

// Left there between two runs, such an entry is that user's, and whatever
// it leads to may hold their lines: it stays as it is, and the next start
// writes its lines in a file of its own beside it, with one line saying
// so; what the entry led to is never written. No start stays silent.
TEST_P(EntryAtTheLogsName, StaysAndTheLinesGoToAFileOfTheKitsBesideIt)
{
    const LogEntryPlant& planted = std::get<0>(GetParam());
    const std::string appenderClass = std::get<1>(GetParam());
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    MakeOwnLog(dir);
    const std::string theirs = dir / "log/theirs";
    dir.Write("log/theirs", "their text\n");
    ASSERT_EQ(0, chmod(theirs.c_str(), 0666));
    ASSERT_EQ(0, chown(theirs.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    const std::string at = dir / "log/r.log";
    planted.plant(at, theirs);
    if (HasFatalFailure()) return;
    struct stat before;
    ASSERT_EQ(0, lstat(at.c_str(), &before));

    const std::string logger = std::string("PlantedProbe") + planted.name;
    CLogCapture log;
    testing::internal::CaptureStderr();
    Configure(dir, logger, appenderClass, {{"File", "${Dir}log/r.log"}, {"MaxFileSize", "200KB"}});
    Log(logger, "root's line");
    CloseAppenders(logger);
    testing::internal::GetCapturedStderr();

    struct stat after;
    ASSERT_EQ(0, lstat(at.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(NobodyId(), after.st_uid);
    EXPECT_EQ("their text\n", ReadFile(theirs));
    const std::vector<std::string> beside = NamesBeside(dir / "log", "r~", "r.log");
    ASSERT_EQ(1u, beside.size()) << ::testing::PrintToString(Names(dir / "log"));
    EXPECT_EQ("root's line\n", ReadFile(dir / ("log/" + beside[0])));
    EXPECT_EQ(0600u, ModeOf(dir / ("log/" + beside[0])));
    EXPECT_EQ(1, log.Count("; строки пишутся в " + dir / ("log/" + beside[0]), kWar)) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Common, EntryAtTheLogsName,
                         ::testing::Combine(::testing::ValuesIn(kLogEntryPlants),
                                            ::testing::Values("log4cplus::FileAppender",
                                                              "log4cplus::RollingFileAppender")),
                         [](const ::testing::TestParamInfo<std::tuple<LogEntryPlant, const char*>>& info) {
                             const std::string appender = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    appender.substr(appender.find("::") + 2);
                         });


// A link is planted at File without pause while the kit rolls the file over
// (by another process of the kit's user: no other user may write its
// directory). The link wins the gap between the kit's rename and its next
// open; it stays (the kit did not make it), and the lines go to a file of
// the kit's beside it, which rolls over as File would. The files kept hold an
// unbroken run of the lines up to the last, and the link's target none.
TEST(FileAppenders, LinkPlantedAtFileAsItRollsOverNeitherSilencesTheAppenderNorLosesALine)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    MakeOwnLog(dir);
    const std::string theirs = dir / "log/theirs";
    ASSERT_EQ(0, close(creat(theirs.c_str(), 0666)));
    ASSERT_EQ(0, chmod(theirs.c_str(), 0666));
    ASSERT_EQ(0, chown(theirs.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    const std::string file = dir / "log/r.log";
    const int backups = 3;

    const std::string logger = "PlantedAsItRolls";
    CLogCapture log;
    test_support::CCapturedStderr quiet;
    Configure(dir, logger, "log4cplus::RollingFileAppender",
              {{"File", "${Dir}log/r.log"},
               {"MaxFileSize", "200KB"},
               {"MaxBackupIndex", std::to_string(backups)},
               {"ReopenDelay", "0"}});
    long number = 0;
    const std::string padding(1000, 'x');
    const auto logSome = [&] {
        for (int i = 0; i < 50; ++i) Log(logger, std::to_string(number++) + " " + padding);
    };
    logSome();
    // Root's: no other user may write the directory.
    const pid_t planter = StartLoop([&] { symlink(theirs.c_str(), file.c_str()); });
    ASSERT_LT(0, planter);
    {
        const test_support::CWatchdog watchdog("rolling over until the lines went beside a planted link");
        while (log.Count("; строки пишутся в " + dir / "log/r~", kWar) == 0) logSome();
    }
    kill(planter, SIGKILL);
    waitpid(planter, nullptr, 0);
    logSome();
    logSome();
    CloseAppenders(logger);
    quiet.Take();

    // The backups, oldest first, then the file lines went to last: beside
    // the link, or File itself.
    std::vector<std::string> files;
    for (int i = backups; i >= 1; --i) files.push_back(file + "." + std::to_string(i));
    for (const std::string& beside : NamesBeside(dir / "log", "r~", "r.log")) files.push_back(dir / ("log/" + beside));
    files.push_back(file);
    std::vector<long> kept;
    for (const std::string& name : files) {
        struct stat info;
        if (lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        const std::vector<long> numbers = LineNumbers(ReadFile(name));
        kept.insert(kept.end(), numbers.begin(), numbers.end());
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(number - 1, kept.back());
    for (size_t i = 1; i < kept.size(); ++i) ASSERT_EQ(kept[i - 1] + 1, kept[i]) << "a line lost or out of order";
    EXPECT_EQ("", ReadFile(theirs));
}

// --- A lock file another process holds ---------------------------------

// Another process holds the lock file's lock and keeps it (one of the kit
// user's own, stopped, say): only the first line waits for it, no longer
// than the lock's deadline; the next lines go in without the lock rather
// than stall every thread that logs or be lost, each trying it once, and a
// WAR line says so. A line that has the lock again ends that: the next
// holder is waited for again. Waits counted, not timed.
TEST(FileAppenders, LockHeldByAnotherProcessHoldsNoLineBack)
{
    CTempDir dir;
    const std::string logger = "LockHeldProbe";
    const std::string lockFile = dir / "log/a.log.lock";
    CLogCapture log;
    const test_support::CCapturedStderr quiet;
    Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}log/a.log"}, {"UseLockFile", "true"}});
    const unsigned long before = LockFileWaits();
    {
        const test_support::CFileLockHolder holder(lockFile, false);
        ASSERT_TRUE(holder.Holding());
        const test_support::CWatchdog watchdog("logging while another process holds the lock",
                                               std::chrono::seconds(60));
        for (int i = 0; i < 3; ++i) Log(logger, "line " + std::to_string(i));
    }
    EXPECT_EQ(1u, LockFileWaits() - before);
    Log(logger, "line 3");
    {
        const test_support::CFileLockHolder holder(lockFile, false);
        ASSERT_TRUE(holder.Holding());
        const test_support::CWatchdog watchdog("logging while the lock is held again", std::chrono::seconds(60));
        Log(logger, "line 4");
    }
    EXPECT_EQ(2u, LockFileWaits() - before);
    CloseAppenders(logger);

    EXPECT_EQ("line 0\nline 1\nline 2\nline 3\nline 4\n", ReadFile(dir / "log/a.log"));
    EXPECT_EQ(1, log.Count("Блокировка файла " + lockFile + " не получена", kWar)) << log.All();
}

// Sends line to logger's appender as if logged at when.
void LogAt(const std::string& logger, const std::string& line, std::time_t when)
{
    const log4cplus::spi::InternalLoggingEvent event(logger, log4cplus::INFO_LOG_LEVEL, "", {}, line, "", "",
                                                     log4cplus::helpers::from_time_t(when), "", 0);
    for (const log4cplus::SharedAppenderPtr& appender : log4cplus::Logger::getInstance(logger).getAllAppenders())
        appender->doAppend(event);
}

// --- Another user's file at the next period's name ------------------------

// The planted file at name ("<day>.t") as it was, tomorrow's line alone in
// a file of the kit's beside it, and the lines saying so.
void ExpectTomorrowsLineBeside(const CTempDir& dir, const std::string& name, const std::string& planted,
                               const CLogCapture& log)
{
    struct stat info;
    ASSERT_EQ(0, lstat(planted.c_str(), &info));
    EXPECT_EQ(NobodyId(), info.st_uid);
    EXPECT_EQ(0, info.st_size);
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "log")) {
        const std::string found = entry.path().filename().string();
        if (IsBesideName(found, name + ".log")) beside.push_back(found);
    }
    ASSERT_EQ(1u, beside.size());
    const std::string file = dir / ("log/" + beside[0]);
    ASSERT_EQ(0, lstat(file.c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(geteuid(), info.st_uid);
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_EQ("tomorrow's line\n", ReadFile(file));
    EXPECT_EQ(1, log.Count("Файл журнала " + planted + " не используется: принадлежит другому пользователю", kWar))
        << log.All();
    EXPECT_EQ(1, log.Count("строки пишутся в " + file, kWar)) << log.All();
}

// Another user's file stands at root's day log for tomorrow, in root's log
// directory (left by an earlier layout). It stays theirs and gets no line; the next day
// root's lines go to a fresh file of root's beside it, its user's alone,
// named so that the archiver still packs it.
TEST(FileAppenders, AnotherUsersFileAtTomorrowsNameGetsAFileOfTheKitsBesideIt)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    // Tomorrow as of the run's start: a run that midnight cut is made again,
    // in the next day.
    for (int run = 0;; ++run) {
        const std::time_t tomorrow = std::time(nullptr) + 24 * 3600;
        CTempDir dir;
        ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
        MakeOwnLog(dir);
        const std::string name = LocalTime("%Y-%m-%d", tomorrow) + ".t";
        const std::string planted = dir / ("log/" + name + ".log");
        ASSERT_EQ(0, close(open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)));
        ASSERT_EQ(0, chown(planted.c_str(), NobodyId(), static_cast<gid_t>(-1)));

        const std::string logger = "TomorrowProbe";
        CLogCapture log;
        {
            const test_support::CCapturedStderr quiet;
            Configure(dir, logger, "log4cplus::TimeBasedRollingFileAppender",
                      {{"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.t.log"}});
            Log(logger, "today's line");
            LogAt(logger, "tomorrow's line", tomorrow);
            CloseAppenders(logger);
        }
        if (run == 0 && LocalTime("%Y-%m-%d", std::time(nullptr) + 24 * 3600) != LocalTime("%Y-%m-%d", tomorrow))
            continue;
        ExpectTomorrowsLineBeside(dir, name, planted, log);
        return;
    }
}

// The file made beside another user's file at File rolls over as File
// would: past MaxFileSize it becomes File.1, and no line is lost.
TEST(FileAppenders, FileMadeBesideAnotherUsersFileRollsOverToTheFirstBackup)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    MakeOwnLog(dir);
    const std::string planted = dir / "log/r.log";
    ASSERT_EQ(0, close(creat(planted.c_str(), 0644)));
    ASSERT_EQ(0, chown(planted.c_str(), NobodyId(), static_cast<gid_t>(-1)));

    const std::string logger = "BesideRollsProbe";
    CLogCapture log;
    testing::internal::CaptureStderr();
    Configure(dir, logger, "log4cplus::RollingFileAppender",
              {{"File", "${Dir}log/r.log"}, {"MaxFileSize", "200KB"}, {"MaxBackupIndex", "1"}});
    Log(logger, "first line");
    const std::string line(1023, 'x');
    for (int i = 0; i < 250; ++i) Log(logger, line);
    Log(logger, "last line");
    CloseAppenders(logger);
    testing::internal::GetCapturedStderr();

    const std::string first = ReadFile(dir / "log/r.log.1");
    EXPECT_EQ(0u, first.find("first line\n")) << first.substr(0, 80);
    struct stat info;
    ASSERT_EQ(0, lstat((dir / "log/r.log.1").c_str(), &info));
    EXPECT_EQ(geteuid(), info.st_uid);
    EXPECT_EQ(0600u, info.st_mode & 07777);
    std::string last;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "log"))
        if (entry.path().filename() != "r.log.1") last += ReadFile(entry.path().string());
    EXPECT_NE(std::string::npos, last.find("last line\n"));
    EXPECT_EQ(252u, LineNumbers(first + last).size());
}

// --- ReopenDelay ------------------------------------------------------

struct Reopen
{
    const char* name;
    const char* delay;  // ReopenDelay; empty for log4cplus's 1 second
    int notYet;         // seconds after the refusal: no file tried yet
    int tried;          // seconds after it: the file tried again, and had
};

void PrintTo(const Reopen& reopen, std::ostream* out)
{
    *out << reopen.name;
}

class ReopenDelay : public ::testing::TestWithParam<Reopen>
{};

// A file the appender could not have, nor one beside it (a directory of
// the kit user's own at its name, in a log directory it may not write, as
// the site left them) is tried again only once ReopenDelay seconds have
// passed since: a line before that finds no file; the first line after it
// opens the file. (As nobody: root may write any directory.)
TEST_P(ReopenDelay, RefusedFileIsTriedAgainOnlyAfterTheDelay)
{
    const Reopen& row = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string log = dir / "log";
    const std::string file = dir / "log/a.log";
    ASSERT_EQ(0, mkdir(log.c_str(), 0755));
    ASSERT_EQ(0, mkdir(file.c_str(), 0700));
    ASSERT_EQ(0, chown(file.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chown(log.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chmod(log.c_str(), 0555));

    EXPECT_EQ("", CheckedAs(true, "a refused file tried again", [&]() -> std::string {
                  const std::string logger = std::string("ReopenProbe") + row.name;
                  Settings settings = {{"File", "${Dir}log/a.log"}, {"Append", "true"}};
                  if (*row.delay != '\0') settings.emplace_back("ReopenDelay", row.delay);
                  testing::internal::CaptureStderr();
                  const std::time_t refused = std::time(nullptr);
                  Configure(dir, logger, "log4cplus::FileAppender", settings);
                  if (chmod(log.c_str(), 0755) != 0 || rmdir(file.c_str()) != 0) return "the site's doing not undone";
                  LogAt(logger, "too early", refused + row.notYet);
                  const bool early = access(file.c_str(), F_OK) == 0;
                  LogAt(logger, "in time", refused + row.tried);
                  CloseAppenders(logger);
                  testing::internal::GetCapturedStderr();
                  if (early) return "tried again before the delay";
                  return ReadFile(file) == "in time\n" ? "" : "the file holds " + ReadFile(file);
              }));
}

INSTANTIATE_TEST_SUITE_P(Common, ReopenDelay,
                         ::testing::Values(Reopen{"FiveSeconds", "5", 3, 7}, Reopen{"Default", "", -1, 3}),
                         [](const ::testing::TestParamInfo<Reopen>& info) { return std::string(info.param.name); });

// --- A directory above the log exchanged meanwhile -----------------------

// Below a directory every user may write (no sticky bit, as an older kit
// left some), another user exchanges root's directory holding the log
// directory with one of their own, without pause, while the kit configures
// its appenders and rolls its file over, again and again. The kit's lines
// go where its walk reached, or nowhere: the other user's files, at the
// same names, never receive one.
TEST(FileAppenders, ADirectoryExchangedAboveTheLogNeverGetsALine)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string shared = dir / "shared";
    ASSERT_EQ(0, mkdir(shared.c_str(), 0777));
    ASSERT_EQ(0, chmod(shared.c_str(), 0777));
    const std::string own = shared + "/a";
    const std::string theirs = shared + "/b";
    for (const std::string& top : {own, theirs}) {
        ASSERT_EQ(0, mkdir(top.c_str(), 0755));
        ASSERT_EQ(0, mkdir((top + "/log").c_str(), 0755));
        ASSERT_EQ(0, chmod((top + "/log").c_str(), 0755));
    }
    for (const char* name : {"plain.log", "r.log", "r.log.1"}) {
        const std::string file = theirs + "/log/" + name;
        ASSERT_EQ(0, close(creat(file.c_str(), 0666)));
        ASSERT_EQ(0, chmod(file.c_str(), 0666));
        ASSERT_EQ(0, chown(file.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    }
    ASSERT_EQ(0, chown((theirs + "/log").c_str(), NobodyId(), static_cast<gid_t>(-1)));
    ASSERT_EQ(0, chown(theirs.c_str(), NobodyId(), static_cast<gid_t>(-1)));

    const pid_t exchanger = test_support::StartAsNobody([&] {
        while (true) renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE);
        return 0;
    });
    ASSERT_LT(0, exchanger);
    testing::internal::CaptureStderr();
    {
        const test_support::CWatchdog watchdog("configuring and rolling logs while a directory is exchanged");
        const std::string line(4000, 'x');
        for (int run = 0; run < 60; ++run) {
            log4cplus::helpers::Properties properties;
            properties.setProperty("log4cplus.logger.ExchangePlain", "INFO, Plain");
            properties.setProperty("log4cplus.additivity.ExchangePlain", "false");
            properties.setProperty("log4cplus.appender.Plain", "log4cplus::FileAppender");
            properties.setProperty("log4cplus.appender.Plain.File", own + "/log/plain.log");
            properties.setProperty("log4cplus.appender.Plain.Append", "true");
            properties.setProperty("log4cplus.logger.ExchangeRolling", "INFO, Rolling");
            properties.setProperty("log4cplus.additivity.ExchangeRolling", "false");
            properties.setProperty("log4cplus.appender.Rolling", "log4cplus::RollingFileAppender");
            properties.setProperty("log4cplus.appender.Rolling.File", own + "/log/r.log");
            properties.setProperty("log4cplus.appender.Rolling.Append", "true");
            properties.setProperty("log4cplus.appender.Rolling.MaxFileSize", "200KB");
            properties.setProperty("log4cplus.appender.Rolling.MaxBackupIndex", "1");
            ApplyLogSettings(properties);
            Log("ExchangePlain", "root's line");
            for (int i = 0; i < 60; ++i) Log("ExchangeRolling", line);
            CloseAppenders("ExchangePlain");
            CloseAppenders("ExchangeRolling");
        }
    }
    kill(exchanger, SIGKILL);
    waitpid(exchanger, nullptr, 0);
    testing::internal::GetCapturedStderr();

    int checked = 0;
    for (const std::string& top : {own, theirs}) {
        for (const auto& entry : std::filesystem::directory_iterator(top + "/log")) {
            struct stat info;
            ASSERT_EQ(0, lstat(entry.path().c_str(), &info));
            if (info.st_uid != NobodyId()) continue;
            ++checked;
            EXPECT_EQ(0, info.st_size) << entry.path();
        }
    }
    EXPECT_EQ(3, checked);
}

}  // namespace

namespace {

// MaxHistory takes the kit user's own old files only: root's files of the
// periods it cleans, in a log directory of a register's user, stay, as do
// another user's; the user's own file of such a period goes.
TEST(FileAppenders, HistoryCleanUpTakesOnlyTheKitUsersOwnFiles)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0700));
    const std::time_t now = std::time(nullptr);
    const std::string roots = LocalTime("%Y-%m-%d", now - 5 * 86400) + ".t.log";
    const std::string own = LocalTime("%Y-%m-%d", now - 6 * 86400) + ".t.log";
    for (const std::string& name : {roots, own}) dir.Write("log/" + name, name + "\n");
    for (const std::string& name : {std::string("log"), "log/" + own})
        ASSERT_EQ(0, chown((dir / name).c_str(), NobodyId(), static_cast<gid_t>(-1)));

    EXPECT_EQ("", CheckedAs(true, "a history clean-up beside root's files", [&]() -> std::string {
                  Configure(dir, "HistoryProbe", "log4cplus::TimeBasedRollingFileAppender",
                            {{"FilenamePattern", "${Dir}log/%d{yyyy-MM-dd}.t.log"}, {"MaxHistory", "3"}});
                  Log("HistoryProbe", "line");
                  CloseAppenders("HistoryProbe");
                  return "";
              }));
    EXPECT_EQ(roots + "\n", ReadFile(dir / ("log/" + roots)));
    EXPECT_EQ("<missing>", ReadFile(dir / ("log/" + own)));
}

}  // namespace

namespace {

// Another user makes and removes an entry at the log's name over and over,
// for the whole case, in a shared directory (1777, as an earlier layout's
// "log"): no start takes that directory, and every start's line goes to
// standard error instead, with the line that says why.
TEST(FileAppenders, ANameAnotherUserMakesAndRemovesInALoopSilencesNoStart)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0700));
    ASSERT_EQ(0, chmod((dir / "log").c_str(), 01777));
    const std::string name = dir / "log/app.log";
    const pid_t racer = test_support::StartAsNobody([&] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) {
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) close(fd);
            unlink(name.c_str());
        }
        return 0;
    });
    ASSERT_LT(0, racer);
    const test_support::CWatchdog watchdog("starts beside a vanishing name", std::chrono::seconds(120));
    const int starts = 40;
    testing::internal::CaptureStderr();
    for (int i = 0; i < starts; ++i) {
        Configure(dir, "VanishProbe", "log4cplus::FileAppender",
                  {{"File", "${Dir}log/app.log"}, {"Append", "true"}, {"ReopenDelay", "0"}});
        Log("VanishProbe", "start " + std::to_string(i));
        CloseAppenders("VanishProbe");
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    kill(racer, SIGKILL);
    waitpid(racer, nullptr, 0);

    for (int i = 0; i < starts; ++i)
        EXPECT_NE(std::string::npos, printed.find("start " + std::to_string(i) + "\n")) << i << "\n" << printed;
    const std::string refused =
        "Файл журнала " + name + " не используется: директория " + (dir / "log") + " открыта для записи";
    int said = 0;
    for (size_t at = printed.find(refused); at != std::string::npos; at = printed.find(refused, at + 1)) ++said;
    EXPECT_EQ(starts, said) << printed;
    for (const std::string& file : Names(dir / "log")) {
        struct stat info;
        if (lstat((dir / ("log/" + file)).c_str(), &info) == 0) {
            EXPECT_NE(geteuid(), info.st_uid) << file;
        }
    }
}

}  // namespace

namespace {

// --- The door's rules, as the appenders keep them ---------------------------

class BackupHoldingAnothersFile : public ::testing::TestWithParam<bool>
{};

// A directory of the kit user's own, open to all, stands at the oldest
// backup's name and holds another user's file (root's, when nobody runs):
// the rollover takes nothing of that user's, the directory is judged by
// what it holds, and the lines go on.
TEST_P(BackupHoldingAnothersFile, StaysWholeThroughARollover)
{
    const bool asNobody = GetParam();
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    MakeOwnLog(dir, asNobody);
    const std::string backup = dir / "log/r.log.1";
    ASSERT_EQ(0, mkdir(backup.c_str(), 0777));
    ASSERT_EQ(0, chmod(backup.c_str(), 0777));
    const std::string theirs = dir.Write("log/r.log.1/theirs", "their line\n");
    // The directory the kit user's, the file another's.
    if (asNobody)
        ASSERT_EQ(0, chown(backup.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    else
        ASSERT_EQ(0, chown(theirs.c_str(), NobodyId(), static_cast<gid_t>(-1)));
    const uid_t owner = asNobody ? 0 : NobodyId();

    const std::string logger = std::string("BackupHoldingProbe") + (asNobody ? "Nobody" : "Root");
    EXPECT_EQ("", CheckedAs(asNobody, "a rollover beside another's file", [&]() -> std::string {
                  const test_support::CCapturedStderr quiet;
                  Configure(dir, logger, "log4cplus::RollingFileAppender",
                            {{"File", "${Dir}log/r.log"}, {"MaxFileSize", "200KB"}, {"MaxBackupIndex", "1"}});
                  const std::string padding(1000, 'x');
                  for (int i = 0; i < 300; ++i) Log(logger, std::to_string(i) + " " + padding);
                  CloseAppenders(logger);
                  return "";
              }));
    struct stat info;
    ASSERT_EQ(0, lstat(theirs.c_str(), &info)) << ::testing::PrintToString(Names(dir / "log"));
    EXPECT_EQ(owner, info.st_uid);
    EXPECT_EQ("their line\n", ReadFile(theirs));
    // The lines went on: the last one is in the current file.
    EXPECT_NE(std::string::npos, ReadFile(dir / "log/r.log").find("299 x"));
}

INSTANTIATE_TEST_SUITE_P(Common, BackupHoldingAnothersFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AsNobody" : "AsRoot");
                         });

// An own log open to others is set aside whole; when a second link later
// appears on the fresh file, the next start writes beside it, and never
// into the file set aside, whose lines a descriptor opened before reads.
TEST(FileAppenders, ASetAsideLogIsNeverWrittenAgain)
{
    CTempDir dir;
    MakeOwnLog(dir);
    const std::string file = dir.Write("log/site.log", "site's line\n");
    ASSERT_EQ(0, chmod(file.c_str(), 0644));
    const std::string logger = "SetAsideProbe";
    const test_support::CCapturedStderr quiet;
    Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}log/site.log"}, {"Append", "true"}});
    Log(logger, "first start");
    CloseAppenders(logger);
    const std::vector<std::string> aside = NamesBeside(dir / "log", "site~", "site.log");
    ASSERT_EQ(1u, aside.size()) << ::testing::PrintToString(Names(dir / "log"));
    EXPECT_TRUE(IsSetAsideLogName(aside[0], "site.log")) << aside[0];
    ASSERT_EQ(0, link(file.c_str(), (dir / "elsewhere").c_str()));

    Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}log/site.log"}, {"Append", "true"}});
    Log(logger, "second start");
    CloseAppenders(logger);
    EXPECT_EQ("site's line\n", ReadFile(dir / ("log/" + aside[0])));
    std::vector<std::string> beside;
    for (const std::string& name : Names(dir / "log"))
        if (IsBesideName(name, "site.log")) beside.push_back(name);
    ASSERT_EQ(1u, beside.size()) << ::testing::PrintToString(Names(dir / "log"));
    EXPECT_EQ("second start\n", ReadFile(dir / ("log/" + beside[0])));
}

// Another user's file (root's, as nobody runs) at the log's name, and every
// write failing once the file beside reached its size (a full disk, here a
// file size limit): each reopening, long after the start's repairs ended,
// takes the day's one file beside again, rather than making another. The
// start gets all the time a loaded machine needs; its repairs are ended once
// its first line is written, so that every reopening comes after them.
TEST(FileAppenders, ReopeningsAfterTheStartsDeadlineMakeNoSecondFileBeside)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const RepairTimeGuard time(std::chrono::seconds(60));
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    MakeOwnLog(dir, true);
    dir.Write("log/app.log", "root's line\n");
    const std::string day = LocalTime("%Y-%m-%d", std::time(nullptr));
    EXPECT_EQ("", CheckedAs(true, "reopenings after the deadline", [&]() -> std::string {
                  const test_support::CCapturedStderr quiet;
                  const std::string logger = "FullDiskProbe";
                  Configure(dir, logger, "log4cplus::FileAppender",
                            {{"File", "${Dir}log/app.log"}, {"Append", "true"}, {"ReopenDelay", "0"}});
                  Log(logger, "first");
                  // The start's repairs end: its deadline is past.
                  SetRepairTime(std::chrono::seconds(60));
                  signal(SIGXFSZ, SIG_IGN);
                  const struct rlimit limit = {64, 64};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no file size limit";
                  for (int i = 0; i < 5; ++i) Log(logger, "line " + std::to_string(i) + std::string(40, 'x'));
                  CloseAppenders(logger);
                  return "";
              }));
    if (LocalTime("%Y-%m-%d", std::time(nullptr)) != day) GTEST_SKIP() << "the day changed meanwhile";
    std::vector<std::string> beside;
    for (const std::string& name : Names(dir / "log"))
        if (IsBesideName(name, "app.log")) beside.push_back(name);
    EXPECT_EQ(1u, beside.size()) << ::testing::PrintToString(Names(dir / "log"));
    EXPECT_EQ("root's line\n", ReadFile(dir / "log/app.log"));
}

}  // namespace

namespace {

// The lock file log4cplus keeps next to a log (UseLockFile), the kit user's
// own and readable by others as an earlier run left it, is a lock, not a
// log: the kit's other processes hold it by its inode, so it is used where
// it stands, never set aside.
TEST(FileAppenders, TheLockFileNextToALogIsNeverSetAside)
{
    CTempDir dir;
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 0700));
    const std::string lock = dir.Write("log/app.log.lock", "");
    ASSERT_EQ(0, chmod(lock.c_str(), 0644));
    struct stat before;
    ASSERT_EQ(0, lstat(lock.c_str(), &before));
    const std::string logger = "LockFileProbe";
    const test_support::CCapturedStderr quiet;
    Configure(dir, logger, "log4cplus::FileAppender", {{"File", "${Dir}log/app.log"}, {"UseLockFile", "true"}});
    Log(logger, "line");
    CloseAppenders(logger);
    struct stat after;
    ASSERT_EQ(0, lstat(lock.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ((std::vector<std::string>{"app.log", "app.log.lock"}), Names(dir / "log"));
    EXPECT_EQ("line\n", ReadFile(dir / "log/app.log"));
}

}  // namespace
