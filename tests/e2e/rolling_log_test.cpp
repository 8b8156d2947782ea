// Host runs whose log settings use rolling appenders. Log4cplus closes what
// is still configured at the process's end, and a rolling appender closed
// after log4cplus's own data is gone crashed the host at exit. In the
// terminal's shared log directory each file such an appender opens is the
// kit user's alone, a day after another, and another user's file at a name
// it comes to is left alone, the lines going to a file of the kit's beside
// it. The host's clock starts at noon yesterday and is moved on a day
// halfway, so that one run crosses a day whatever the real hour.
//
// The core reads its log settings from the build's "qor" settings, which
// other tests write too (ctest runs these one at a time with them): each
// test here sets them, empty unless it says otherwise, so that the host's
// own settings decide, and puts back what was there.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "KitWorld.h"
#include "support/SettingsFile.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/DateTimeText.h"
#include "support/ProcessState.h"
#include "test_paths.h"

namespace e2e_test {
namespace {

using test_support::kDay;
using test_support::ReadFile;

// A line of the core's Init (the blank before it: not UnInit's
// "UnInitProfile - ok"), and the host's last line as it ends.
const char kInitLine[] = " InitProfile - ok";
const char kLastLine[] = "Завершение работы приложения выполнено";

class RollingLog : public KitWorld
{
protected:
    void SetUp() override
    {
        KitWorld::SetUp();
        m_coreLog.emplace("");
    }

    void TearDown() override
    {
        m_coreLog.reset();
        KitWorld::TearDown();
    }

    void WriteCoreSettings(const std::string& text) { ASSERT_TRUE(m_coreLog->Write(text)); }

    void WriteHostSettings(const std::string& text) const { std::ofstream(settings + "/kit_host.logconf") << text; }

    // The host's log: a time-based rolling file in a directory of the kit's
    // own, with the settings' last lines.
    std::string WriteOwnDirectorySettings(const std::string& ending)
    {
        const std::string own = var / ("lib/" + profile + "/own");
        std::filesystem::create_directories(own);
        WriteHostSettings(
            "log4cplus.rootLogger=INFO, DAY\n"
            "log4cplus.appender.DAY=log4cplus::TimeBasedRollingFileAppender\n"
            "log4cplus.appender.DAY.FilenamePattern=${ProfilePath}own/%d{yyyy-MM-dd}.kit.log\n"
            "log4cplus.appender.DAY.layout=log4cplus::PatternLayout\n"
            "log4cplus.appender.DAY.layout.ConversionPattern=%-5p %c %m%n\n" +
            ending);
        return own;
    }

    // The host's settings with one day-rolling appender per name, each
    // writing "<yymmdd>.<name>.log" in the terminal's log directory.
    void WriteTerminalDaySettings(const std::vector<std::string>& names) const
    {
        std::string text = "log4cplus.rootLogger=INFO";
        for (const std::string& name : names) text += ", " + name;
        text += "\n";
        for (const std::string& name : names) {
            const std::string appender = "log4cplus.appender." + name;
            text += appender + "=log4cplus::TimeBasedRollingFileAppender\n" + appender +
                    ".FilenamePattern=" + TerminalDirectory() + "/log/%d{yyMMdd}." + name + ".log\n" + appender +
                    ".layout=log4cplus::PatternLayout\n" + appender + ".layout.ConversionPattern=%-5p %c %m%n\n";
        }
        WriteHostSettings(text);
    }

    // Runs the host from yesterday into today: the core starts and works
    // yesterday noon, the clock moves on by a day, and it works and ends
    // today noon. Every run of the case does so, at any hour: a real
    // midnight during the case moves no day file's name.
    HostRun AcrossADay()
    {
        clockShift = hostBegins - std::time(nullptr);
        return Host({"rows", "clock:" + std::to_string(kDay), "rows"});
    }

    // When every host run of the case begins, on its own clock.
    const std::time_t hostBegins = test_support::NoonOfDay(std::time(nullptr), -1);
    // The names of yesterday's and today's day files, as the host names them.
    const std::string yesterday = test_support::DayText(hostBegins);
    const std::string today = test_support::DayText(hostBegins + kDay);

private:
    std::optional<CCoreLogSettings> m_coreLog;
};

// Whether path is a regular file of this process's user that no one else
// may read or write.
::testing::AssertionResult IsKitUsersAlone(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return ::testing::AssertionFailure() << path << " is missing";
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 07777) != 0600)
        return ::testing::AssertionFailure() << path << " is not the kit user's alone (owner " << info.st_uid
                                             << ", mode " << std::oct << (info.st_mode & 07777) << ")";
    return ::testing::AssertionSuccess();
}

// Rolled over as the run ends too: log4cplus then begins the day's file
// anew, after its own data may be gone.
TEST_F(RollingLog, HostEndsCleanlyWhenTheFileRollsOverAtTheEnd)
{
    WriteOwnDirectorySettings("log4cplus.appender.DAY.RollOnClose=true\n");
    const HostRun run = Host({"rows"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));
}

TEST_F(RollingLog, HostEndsCleanlyAndItsDayFileKeepsTheRunsLines)
{
    const std::string own = WriteOwnDirectorySettings("");
    const std::time_t began = std::time(nullptr);
    const HostRun run = Host({"rows"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));

    const std::string log = test_support::DayFilesText(
        began, [&](std::time_t when) { return own + "/" + test_support::DashedDayText(when) + ".kit.log"; });
    EXPECT_NE(std::string::npos, log.find(kInitLine)) << log;
    // The last line of the run, written just before the process ends.
    EXPECT_NE(std::string::npos, log.find(kLastLine)) << log;
}

// The terminal's log directory is shared (sticky, open to all), the one the
// archiver packs day files from: a day-rolling appender there writes each
// day's file, each the kit user's alone.
TEST_F(RollingLog, InTheTerminalsLogEachDaysFileIsTheKitUsersAlone)
{
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));  // the first start makes the terminal's directories
    WriteTerminalDaySettings({"a"});
    const HostRun run = AcrossADay();
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));

    const std::string log = TerminalDirectory() + "/log/";
    EXPECT_TRUE(IsKitUsersAlone(log + yesterday + ".a.log"));
    EXPECT_TRUE(IsKitUsersAlone(log + today + ".a.log"));
    const std::string first = ReadFile(log + yesterday + ".a.log");
    const std::string second = ReadFile(log + today + ".a.log");
    EXPECT_NE(std::string::npos, first.find(kInitLine)) << first;
    EXPECT_EQ(std::string::npos, first.find(kLastLine)) << first;
    EXPECT_NE(std::string::npos, second.find(kLastLine)) << second;
}

// Another user makes the name one appender comes to the next day before the
// kit does, in the terminal's tree an earlier kit left open to all: the
// host's appenders take no directory others may write, so their lines go to
// standard error with the line that says why, nothing of the kit's is made
// there, and that user's file stays whole.
TEST_F(RollingLog, AnotherUsersFileAtTheNextDaysNameStaysWholeAndTheAppendersFallBack)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    // The other user reaches the kit's data directory, as on a real machine.
    ASSERT_EQ(0, chmod(var.Path().c_str(), 0755));
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    WriteTerminalDaySettings({"a", "b"});
    const std::string log = TerminalDirectory() + "/log/";
    const std::string planted = log + today + ".b.log";
    for (const std::string& directory : {TerminalDirectory(), log}) ASSERT_EQ(0, chmod(directory.c_str(), 01777));
    ASSERT_EQ(0, test_support::RunAsNobody([&] {
                  const int fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                  return fd >= 0 && fchmod(fd, 0666) == 0 && close(fd) == 0 ? 0 : 1;
              }));

    test_support::CCapturedStderr stderrText;
    const HostRun run = AcrossADay();
    const std::string printed = stderrText.Take();
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));

    EXPECT_NE(std::string::npos, printed.find(kLastLine)) << printed;
    EXPECT_NE(std::string::npos,
              printed.find("log4cplus:WARN Файл журнала " + log + yesterday + ".a.log не используется: директория " +
                           TerminalDirectory() + "/log открыта для записи другим пользователям"))
        << printed;
    for (const std::string& day : {yesterday, today})
        EXPECT_FALSE(std::filesystem::exists(log + day + ".a.log")) << day;
    struct stat kept;
    ASSERT_EQ(0, lstat(planted.c_str(), &kept));
    EXPECT_EQ(getpwnam("nobody")->pw_uid, kept.st_uid);
    EXPECT_EQ(0, kept.st_size);
}

// Two runs of one program cross the same day: the second's rollover comes
// to the day file the first began, which keeps the first's lines and gets
// the second's after them.
TEST_F(RollingLog, TwoRunsCrossingADayBothKeepTheirLinesInTheDaysFile)
{
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    WriteTerminalDaySettings({"a"});
    for (int run = 0; run < 2; ++run) {
        const HostRun crossed = AcrossADay();
        ASSERT_EQ(0, crossed.status) << crossed.output;
        ASSERT_EQ("init: result 0", crossed.Line("init:"));
    }
    const std::string day = ReadFile(TerminalDirectory() + "/log/" + today + ".a.log");
    const size_t first = day.find(kLastLine);
    ASSERT_NE(std::string::npos, first) << day;
    EXPECT_NE(std::string::npos, day.find(kLastLine, first + 1)) << "both runs' last lines\n" << day;
}

// An installed example: its file in the source tree, whether the core reads
// it (its day files go to the terminal's log) or the host, as its own (to
// the profile's), and its day files' names after the date.
struct Example
{
    const char* file;
    bool core;
    const char* suffix;  // a program's, before its user's name
};

void PrintTo(const Example& example, std::ostream* out)
{
    *out << example.file;
}

class InstalledLogSettings : public RollingLog, public ::testing::WithParamInterface<Example>
{};

// As installed, the settings keep one day log per day, named as the
// archiver packs them: a host that runs past midnight begins the next.
TEST_P(InstalledLogSettings, LeaveOneFilePerDay)
{
    const Example& example = GetParam();
    const std::string text = ReadFile(std::string(QOR_SOURCE_DIR) + "/" + example.file);
    ASSERT_FALSE(text.empty()) << example.file;
    if (example.core)
        WriteCoreSettings(text);
    else
        WriteHostSettings(text);
    const HostRun run = AcrossADay();
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));

    // The programs' day logs lie in their user's own directory, and are
    // named after their user too.
    const std::string user = getpwuid(geteuid())->pw_name;
    const std::string log =
        example.core ? TerminalDirectory() + "/log/" : var / ("lib/" + profile + "/log/" + user + "/");
    const std::string suffix = example.core ? example.suffix : example.suffix + user + ".log";
    EXPECT_TRUE(IsKitUsersAlone(log + yesterday + suffix));
    EXPECT_TRUE(IsKitUsersAlone(log + today + suffix));
    EXPECT_NE("", ReadFile(log + yesterday + suffix));
    const std::string second = ReadFile(log + today + suffix);
    EXPECT_NE(std::string::npos, second.find("UnInitDbClient - ok")) << second;
}

INSTANTIATE_TEST_SUITE_P(Examples, InstalledLogSettings,
                         ::testing::Values(Example{"tessik/tessik.logconf", false, ".tessik."},
                                           Example{"linqor/linqor.logconf", false, ".linqor."},
                                           Example{"kestrin_dll/libkestrin.so.1.logconf", true, ".kit.log"}),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             const std::string file = info.param.file;
                             return file.substr(file.find('/') + 1, file.find('.') - file.find('/') - 1);
                         });

}  // namespace
}  // namespace e2e_test
