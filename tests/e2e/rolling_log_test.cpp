// A host run whose log settings use a rolling appender: log4cplus closes
// what is still configured at the process's end, and a rolling appender
// closed after log4cplus's own data is gone crashed the host at exit.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "KitWorld.h"

namespace e2e_test {
namespace {

using test_support::ReadFile;

class RollingLog : public KitWorld
{
protected:
    // The host's log: a time-based rolling file in a directory of the kit's
    // own (one others can write is refused), with the settings' last lines.
    std::string WriteSettings(const std::string& ending)
    {
        const std::string own = var / ("lib/" + profile + "/own");
        std::filesystem::create_directories(own);
        std::ofstream(settings + "/kit_host.logconf")
            << "log4cplus.rootLogger=INFO, DAY\n"
               "log4cplus.appender.DAY=log4cplus::TimeBasedRollingFileAppender\n"
               "log4cplus.appender.DAY.FilenamePattern=${ProfilePath}own/%d{yyyy-MM-dd}.kit.log\n"
               "log4cplus.appender.DAY.layout=log4cplus::PatternLayout\n"
               "log4cplus.appender.DAY.layout.ConversionPattern=%-5p %c %m%n\n"
            << ending;
        return own;
    }
};

// Rolled over as the run ends too: log4cplus then begins the day's file
// anew, after its own data may be gone.
TEST_F(RollingLog, HostEndsCleanlyWhenTheFileRollsOverAtTheEnd)
{
    WriteSettings("log4cplus.appender.DAY.RollOnClose=true\n");
    const HostRun run = Host({"rows"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));
}

TEST_F(RollingLog, HostEndsCleanlyAndItsDayFileKeepsTheRunsLines)
{
    const std::string own = WriteSettings("");
    const HostRun run = Host({"rows"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));

    const std::time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    const std::string log = ReadFile(own + "/" + day + ".kit.log");
    EXPECT_NE(std::string::npos, log.find("InitProfile - ok")) << log;
    // The last line of the run, written just before the process ends.
    EXPECT_NE(std::string::npos, log.find("Завершение работы приложения выполнено")) << log;
}

}  // namespace
}  // namespace e2e_test
