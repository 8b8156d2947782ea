// The kit on clocks around 2038-01-19 03:14:07 UTC, where a 32-bit time_t
// ends: the day before, the day after and 2040. The host's clock stands at
// noon of the day, and the files the kit reads are dated by the test as a
// machine's are then: the store, and a log of the day before for the
// archiver. The store opens, each accrual is stamped with the day and sent
// online (the centre's certificate checked on the kit's clock), the host's
// day log is the day's and its lines carry the day's date, and the day before's log goes into its day archive.
//
// The core's log settings are the build's "qor" ones, which other tests
// write too (ctest runs these one at a time with them): empty here, so that
// the host's own settings decide, and put back afterwards.

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "KitWorld.h"
#include "support/SettingsFile.h"
#include "qor_paths.h"
#include "support/DateTimeText.h"
#include "support/DatedFiles.h"

namespace e2e_test {
namespace {

using test_support::kDay;
using test_support::ReadFile;


struct Day
{
    const char* name;
    int year;
    int month;
    int day;
};

void PrintTo(const Day& day, std::ostream* out)
{
    *out << day.name;
}

// Local noon of the day.
std::time_t NoonOf(const Day& day)
{
    struct tm local = {};
    local.tm_year = day.year - 1900;
    local.tm_mon = day.month - 1;
    local.tm_mday = day.day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return mktime(&local);
}

class Past2038 : public KitWorld, public ::testing::WithParamInterface<Day>
{
protected:
    void SetUp() override
    {
        KitWorld::SetUp();
        ASSERT_TRUE(m_coreLog.emplace("").Written());
        std::filesystem::create_directories(Own());
        std::ofstream(settings + "/kit_host.logconf")
            << "log4cplus.rootLogger=INFO, DAY\n"
               "log4cplus.appender.DAY=log4cplus::TimeBasedRollingFileAppender\n"
               "log4cplus.appender.DAY.FilenamePattern=${ProfilePath}own/%d{yyMMdd}.kit.log\n"
               "log4cplus.appender.DAY.layout=log4cplus::PatternLayout\n"
               "log4cplus.appender.DAY.layout.ConversionPattern=%D{%Y-%m-%d} %-5p %c %m%n\n";
        clockShift = noon - std::time(nullptr);
    }

    void TearDown() override
    {
        // Dated now again: the temporary directory is removed through
        // libstdc++, which cannot stat them otherwise on 32-bit x86.
        EXPECT_TRUE(test_support::DateFiles(var.Path(), {0, UTIME_NOW}));
        m_coreLog.reset();
        KitWorld::TearDown();
    }

    // An accrual for card, online: its identifier.
    std::string Accrued(const HostRun& run) const
    {
        EXPECT_EQ("init: result 0", run.Line("init:")) << run.output;
        const std::string accrued = run.Line("accrue ");
        EXPECT_NE(std::string::npos, accrued.find(": result 0, stored Authorized")) << run.output;
        return IdOf(accrued);
    }

    // The host's own log directory.
    std::string Own() const { return var / ("lib/" + profile + "/own"); }

    const std::time_t noon = NoonOf(GetParam());

private:
    std::optional<CCoreLogSettings> m_coreLog;
};

TEST_P(Past2038, StoreDayLogArchiveAndOnlineCallFollowTheClock)
{
    const HostRun first = Host({"card:4000001111111117", "accrue"});
    ASSERT_EQ(0, first.status) << first.output;
    const std::string firstId = Accrued(first);

    // The terminal's files and the host's day log as the day has them, and
    // the day before's log.
    const std::string terminal = TerminalDirectory();
    for (const std::string& directory : {terminal, Own()})
        ASSERT_TRUE(test_support::DateFiles(directory, {noon, 0})) << directory;
    const std::string dayBefore = test_support::DayText(noon - kDay);
    const std::string oldLog = terminal + "/log/" + dayBefore + ".old.log";
    std::ofstream(oldLog) << "the day before\n";
    ASSERT_TRUE(test_support::DateFile(oldLog, {noon - kDay, 0}));

    const HostRun second = Host({"card:4000002222222224", "accrue", "wait-gone:" + oldLog, "rows"});
    ASSERT_EQ(0, second.status) << second.output;
    const std::string secondId = Accrued(second);
    EXPECT_EQ("gone: " + oldLog, second.Line("gone:"));
    EXPECT_FALSE(second.Line("row " + firstId + ":").empty()) << second.output;
    EXPECT_FALSE(second.Line("row " + secondId + ":").empty()) << second.output;

    const auto online = Sent("authPoints");
    ASSERT_EQ(2u, online.size());
    const std::string day = test_support::DateTimeText(noon).substr(0, 8);
    for (const SentTransaction& sent : online) EXPECT_EQ(day, sent.dateTime.substr(0, 8)) << sent.dateTime;

    const std::string log = ReadFile(Own() + "/" + test_support::DayText(noon) + ".kit.log");
    // Each line carries the day's date, as the host's clock gives it.
    const std::string date = day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
    const size_t initProfile = log.find(" InitProfile - ok");
    ASSERT_NE(std::string::npos, initProfile) << log;
    const size_t lineStart = log.rfind('\n', initProfile) + 1;
    EXPECT_EQ(date + " INF ", log.substr(lineStart, date.size() + 5)) << log.substr(lineStart, 200);
    // The day before's log went whole into that day's archive ("<yymmdd>.zip",
    // or "<yymmdd>.<user>.zip" where the directory is shared), as the
    // archiver's line says. The archive itself is stamped with the machine's
    // real time, which the host's clock sees as years old: the same pass
    // removes it.
    const size_t packed = log.find(dayBefore + ".old.log -> ");
    ASSERT_NE(std::string::npos, packed) << log;
    const std::string packing = log.substr(packed, log.find('\n', packed) - packed);
    EXPECT_NE(std::string::npos, packing.find("/" + dayBefore + ".")) << packing;
    EXPECT_EQ(".zip", packing.substr(packing.size() - 4)) << packing;
}

INSTANTIATE_TEST_SUITE_P(Clocks, Past2038,
                         ::testing::Values(Day{"DayBefore32BitTimeEnds", 2038, 1, 18},
                                           Day{"DayAfter32BitTimeEnds", 2038, 1, 20}, Day{"In2040", 2040, 6, 1}),
                         [](const ::testing::TestParamInfo<Day>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_test
