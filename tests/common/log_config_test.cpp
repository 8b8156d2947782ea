// The kit's log settings handed to log4cplus: a file appender's file is made
// ready first, and one that another local user could have planted (a link, a
// hard link, a FIFO, a file or directory of theirs) is left out, the run
// going on without it and saying why.
#include <fcntl.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/date_time_text.h"
#include "common/log_config.h"
#include "support/AsNobody.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {
using test_support::CLogCapture;
using test_support::CTempDir;
using test_support::ReadFile;

const int kErr = 40000;
const char kVictimText[] = "root's own file\n";

uid_t NobodyId()
{
    const struct passwd* nobody = getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : 0;
}

struct Plant
{
    const char* name;
    // Puts something at log/probe.log (log/ exists, sticky) beside dir/victim.
    std::function<void(const CTempDir& dir, const std::string& file)> plant;
    const char* problem;  // "" when the file is safe to use
    bool needsRoot;
};

void PrintTo(const Plant& plant, std::ostream* out)
{
    *out << plant.name;
}

class LogFiles : public ::testing::TestWithParam<Plant>
{};

// Each case configures a logger and an appender of its own name, so that
// the cases leave one another's logging (and the process's) alone.
TEST_P(LogFiles, UnsafeFileIsLeftOutAndNamed)
{
    const Plant& row = GetParam();
    if (row.needsRoot && !test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    CTempDir dir;
    const std::string victim = dir.Write("victim", kVictimText);
    const std::string file = dir / "log/probe.log";
    ASSERT_EQ(0, mkdir((dir / "log").c_str(), 01777));
    ASSERT_EQ(0, chmod((dir / "log").c_str(), 01777));
    if (row.plant) row.plant(dir, file);

    const std::string logger = std::string("LogFilesProbe") + row.name;
    log4cplus::helpers::Properties properties;
    properties.setProperty("log4cplus.logger." + logger, "INFO, " + logger);
    properties.setProperty("log4cplus.additivity." + logger, "false");
    properties.setProperty("log4cplus.appender." + logger, "log4cplus::FileAppender");
    properties.setProperty("log4cplus.appender." + logger + ".File", "${Dir}log/probe.log");
    properties.setProperty("log4cplus.appender." + logger + ".layout", "log4cplus::PatternLayout");
    properties.setProperty("log4cplus.appender." + logger + ".layout.ConversionPattern", "%m%n");
    properties.setProperty("Dir", dir.PathWithSlash());
    CLogCapture log;
    ApplyLogSettings(properties);
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");

    EXPECT_EQ(kVictimText, ReadFile(victim));
    if (*row.problem == '\0') {
        EXPECT_EQ("probe line\n", ReadFile(file));
        EXPECT_EQ(0, log.Count("Файл журнала", kErr)) << log.All();
        return;
    }
    EXPECT_EQ(1, log.Count("Файл журнала " + file + " не используется: ", kErr)) << log.All();
    EXPECT_EQ(1, log.Count(row.problem, kErr)) << log.All();
    EXPECT_FALSE(access((dir / "absent").c_str(), F_OK) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Common, LogFiles,
    ::testing::Values(
        Plant{"Missing", nullptr, "", false},
        Plant{"OwnFile",
              [](const CTempDir&, const std::string& file) { ASSERT_EQ(0, close(creat(file.c_str(), 0600))); }, "",
              false},
        Plant{"LinkToRootsFile",
              [](const CTempDir& dir, const std::string& file) {
                  ASSERT_EQ(0, symlink((dir / "victim").c_str(), file.c_str()));
              },
              "символическая ссылка", false},
        Plant{"DanglingLink",
              [](const CTempDir& dir, const std::string& file) {
                  ASSERT_EQ(0, symlink((dir / "absent").c_str(), file.c_str()));
              },
              "символическая ссылка", false},
        Plant{"HardLinkToRootsFile",
              [](const CTempDir& dir, const std::string& file) {
                  ASSERT_EQ(0, link((dir / "victim").c_str(), file.c_str()));
              },
              "у файла несколько жёстких ссылок", false},
        Plant{"Fifo", [](const CTempDir&, const std::string& file) { ASSERT_EQ(0, mkfifo(file.c_str(), 0666)); },
              "не обычный файл", false},
        Plant{"AnotherUsersFile",
              [](const CTempDir&, const std::string& file) {
                  ASSERT_EQ(0, close(creat(file.c_str(), 0644)));
                  ASSERT_EQ(0, chown(file.c_str(), NobodyId(), static_cast<gid_t>(-1)));
              },
              "принадлежит другому пользователю (владелец", true},
        Plant{"AnotherUsersDirectory",
              [](const CTempDir& dir, const std::string&) {
                  ASSERT_EQ(0, chown((dir / "log").c_str(), NobodyId(), static_cast<gid_t>(-1)));
              },
              "принадлежит другому пользователю (владелец", true}),
    [](const ::testing::TestParamInfo<Plant>& info) { return std::string(info.param.name); });

// A log directory the settings name but nobody made yet is made as the kit
// makes its shared directories: open to all, and sticky.
TEST(LogFiles, MissingDirectoryIsMadeSticky)
{
    CTempDir dir;
    std::string problem;
    ASSERT_TRUE(PrepareLogFile(dir / "new/logs/x.log", &problem)) << problem;
    struct stat info;
    ASSERT_EQ(0, stat((dir / "new/logs").c_str(), &info));
    EXPECT_EQ(01777u, info.st_mode & 07777);
    ASSERT_EQ(0, lstat((dir / "new/logs/x.log").c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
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
    log4cplus::helpers::Properties properties;
    properties.setProperty("log4cplus.logger." + logger, "INFO, " + logger);
    properties.setProperty("log4cplus.additivity." + logger, "false");
    properties.setProperty("log4cplus.appender." + logger, "log4cplus::FileAppender");
    properties.setProperty("log4cplus.appender." + logger + ".File", dir / "${Day}.kit.log");
    properties.setProperty("log4cplus.appender." + logger + ".layout", "log4cplus::PatternLayout");
    properties.setProperty("log4cplus.appender." + logger + ".layout.ConversionPattern", "%m%n");
    // The day before and after, in case the run crosses midnight.
    const std::string before = LocalDateTime14Now().substr(2, 6);
    ApplyLogSettings(properties);
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(logger), "probe line");
    const std::string after = LocalDateTime14Now().substr(2, 6);
    std::string text = ReadFile(dir / (before + ".kit.log"));
    if (after != before) text += ReadFile(dir / (after + ".kit.log"));
    EXPECT_EQ("probe line\n", text);
}
}  // namespace
