// The kit's PatternLayout: every pattern writes what log4cplus's own
// writes, but the dates, which it writes in 64 bits, so that a line logged
// past 2038 carries its own date on 32-bit x86 too; and the settings'
// log4cplus::PatternLayout is the kit's.
#include <log4cplus/appender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/logging/log_config.h"
#include "common/logging/pattern_layout.h"
#include "support/TempDir.h"

namespace {

// A line of the logger "Probe.Layout" at seconds and microseconds after the
// epoch.
class CEventAt : public log4cplus::spi::InternalLoggingEvent
{
public:
    CEventAt(long long seconds, long microseconds)
        : InternalLoggingEvent("Probe.Layout", log4cplus::INFO_LOG_LEVEL, "the line", "file.cpp", 12)
    {
        timestamp = log4cplus::helpers::Time(std::chrono::duration_cast<log4cplus::helpers::Time::duration>(
            std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds)));
    }
};

template <class Layout>
std::string Formatted(const std::string& pattern, const log4cplus::spi::InternalLoggingEvent& event)
{
    log4cplus::helpers::Properties properties;
    properties.setProperty("ConversionPattern", pattern);
    Layout layout(properties);
    std::ostringstream text;
    layout.formatAndAppend(text, event);
    return text.str();
}

// 2026-12-14 20:08:43.123456 UTC, which log4cplus writes right everywhere.
const long long kBefore2038 = 1797278923;

class PatternLayoutAsLog4cplus : public ::testing::TestWithParam<const char*>
{};

// Lines of one layout one after another: in one second, in the next, back.
template <class Layout>
std::string FormattedRun(const std::string& pattern)
{
    log4cplus::helpers::Properties properties;
    properties.setProperty("ConversionPattern", pattern);
    Layout layout(properties);
    std::ostringstream text;
    const long long seconds[] = {kBefore2038, kBefore2038, kBefore2038, kBefore2038 + 1, kBefore2038 - 3600};
    const long microseconds[] = {123456, 999999, 0, 5000, 42};
    for (size_t i = 0; i < std::size(seconds); ++i) {
        layout.formatAndAppend(text, CEventAt(seconds[i], microseconds[i]));
        text << '\n';
    }
    return text.str();
}

TEST_P(PatternLayoutAsLog4cplus, WritesTheSameLine)
{
    const CEventAt event(kBefore2038, 123456);
    EXPECT_EQ(Formatted<log4cplus::PatternLayout>(GetParam(), event), Formatted<CPatternLayout>(GetParam(), event));
    EXPECT_EQ(FormattedRun<log4cplus::PatternLayout>(GetParam()), FormattedRun<CPatternLayout>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Common, PatternLayoutAsLog4cplus,
                         ::testing::Values("%D{%Y-%m-%d %H:%M:%S.%q} %-5p %c %m%n", "%d %m%n", "%D%m", "%d{}|%D{}",
                                           "[%-30D{%H:%M:%S.%Q}] [%30d{%j %y}] %m", "%.4d{%Y-%m-%d}|%10.3D{%H%M%S}",
                                           "%% %d{%%q %q %Z} %%d %c{1} %m", "no date at all %m %n", "%p %d{%Y", "%",
                                           // The kit's own pieces: widths, cuts, literals, line ends.
                                           "%5p|%-7c|%.3m|%10.4p|%-12.6c|%-3.2m%n%n", "100%% %m %%%n", "%d %-20m|",
                                           // Widths the text fits exactly, milliseconds amid a date.
                                           "%4.4p|%-12.12c|%8m|%-8.8m|%.9m|%9.12c", "%d{%q}x%D{%Q%q.%S}%d{%q%%}|",
                                           // Left to log4cplus: a precision, other widths, other fields.
                                           "%d %c{1} %-5p %m", "%05p %.0m %d", "%.p %-c %m", "%m %d %", "%d %x %t %m"));

TEST(PatternLayout, WritesADatePast2038)
{
    const CEventAt event(2222164800, 250000);  // 2040-06-01 12:00:00.25 UTC
    EXPECT_EQ("2040-06-01 12:00:00.250 the line", Formatted<CPatternLayout>("%d{%Y-%m-%d %H:%M:%S.%q} %m", event));
    EXPECT_EQ("2038-01-19 03:14:08", Formatted<CPatternLayout>("%d", CEventAt(2147483648LL, 0)));
}

// The settings of logger Probe.Layout alone, into dir's layout.log through
// a file appender with log4cplus's PatternLayout of pattern; that logger.
log4cplus::Logger ApplyProbeSettings(const test_support::CTempDir& dir, const std::string& pattern)
{
    log4cplus::helpers::Properties properties;
    properties.setProperty("log4cplus.logger.Probe.Layout", "INFO, Layout");
    properties.setProperty("log4cplus.additivity.Probe.Layout", "false");
    properties.setProperty("log4cplus.appender.Layout", "log4cplus::FileAppender");
    properties.setProperty("log4cplus.appender.Layout.File", dir / "layout.log");
    properties.setProperty("log4cplus.appender.Layout.layout", "log4cplus::PatternLayout");
    properties.setProperty("log4cplus.appender.Layout.layout.ConversionPattern", pattern);
    ApplyLogSettings(properties);
    return log4cplus::Logger::getInstance("Probe.Layout");
}

// An appender of the settings with log4cplus's PatternLayout gets the
// kit's, and its line the date of its time past 2038.
TEST(PatternLayout, TakesLog4cplusPlaceInTheSettings)
{
    test_support::CTempDir dir;
    log4cplus::Logger logger = ApplyProbeSettings(dir, "%d{%Y-%m-%d %H:%M:%S} %m%n");
    const log4cplus::SharedAppenderPtr appender = logger.getAppender("Layout");
    ASSERT_TRUE(appender);
    EXPECT_NE(nullptr, dynamic_cast<CPatternLayout*>(appender->getLayout()));
    logger.callAppenders(CEventAt(2222164800, 0));
    logger.removeAllAppenders();
    EXPECT_EQ("2040-06-01 12:00:00 the line\n", dir.Read("layout.log"));
}

// A layout set on a kit's appender after it was made writes the lines from
// then on, the kit's or log4cplus's, each as its own.
TEST(PatternLayout, SetOnAnAppenderLaterWritesItsLines)
{
    test_support::CTempDir dir;
    log4cplus::Logger logger = ApplyProbeSettings(dir, "%d{%Y} %m%n");
    const log4cplus::SharedAppenderPtr appender = logger.getAppender("Layout");
    ASSERT_TRUE(appender);
    logger.callAppenders(CEventAt(2222164800, 0));
    appender->setLayout(std::make_unique<log4cplus::SimpleLayout>());
    logger.callAppenders(CEventAt(2222164800, 0));
    log4cplus::helpers::Properties own;
    own.setProperty("ConversionPattern", "%d{%Y} %-5p|%m%n");
    appender->setLayout(std::make_unique<CPatternLayout>(own));
    logger.callAppenders(CEventAt(2222164800, 0));
    logger.removeAllAppenders();
    // The level's name as this process names it: log4cplus's until a test
    // registers the kit's names, the kit's from then on.
    const std::string level = log4cplus::getLogLevelManager().toString(log4cplus::INFO_LOG_LEVEL);
    const std::string padded = level + std::string(level.size() < 5 ? 5 - level.size() : 0, ' ');
    EXPECT_EQ("2040 the line\n" + level + " - the line\n2040 " + padded + "|the line\n", dir.Read("layout.log"));
}

}  // namespace
