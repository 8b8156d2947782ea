/*
 * Checks the table between level numbers and names in both directions, first through the class's
 * own static functions, then through log4cplus once the levels are registered. Both tests walk the
 * same rows, so a level added there is checked in both places. The registration is made in
 * log4cplus's process-wide manager and outlives its test.
 */
#include <sstream>

#include <gtest/gtest.h>
#include <log4cplus/configurator.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include "common/logging/WYRLogLevels.h"

namespace {
struct LevelRow
{
    int level;
    const char* name;
};

const LevelRow kLevels[] = {{100, "DUMP"},    {10000, "DBG"}, {20000, "INF"}, {20200, "ENTER"},
                            {20300, "LEAVE"}, {30000, "WAR"}, {40000, "ERR"}, {40100, "ASSERT"}};

TEST(LogLevels, NamesBothWays)
{
    for (const LevelRow& row : kLevels) {
        EXPECT_EQ(row.name, CWYRLogLevels::LogLevelToString(row.level));
        EXPECT_EQ(row.level, CWYRLogLevels::StringToLogLevel(row.name));
    }
    // Numbers between or beyond the rows give an empty name. Names match whole and by case, and an
    // unknown one gives -1, the value of log4cplus's NOT_SET_LOG_LEVEL.
    EXPECT_EQ("", CWYRLogLevels::LogLevelToString(0));
    EXPECT_EQ("", CWYRLogLevels::LogLevelToString(50000));
    EXPECT_EQ(-1, CWYRLogLevels::StringToLogLevel("dbg"));
    EXPECT_EQ(-1, CWYRLogLevels::StringToLogLevel("DEBUG"));
    EXPECT_EQ(-1, CWYRLogLevels::StringToLogLevel(""));
}

TEST(LogLevels, RegisteredWithLog4cplus)
{
    CWYRLogLevels::Init();
    CWYRLogLevels::Init();  // once only
    log4cplus::LogLevelManager& manager = log4cplus::getLogLevelManager();
    for (const LevelRow& row : kLevels) {
        EXPECT_EQ(row.name, manager.toString(row.level));
        EXPECT_EQ(row.level, manager.fromString(row.name));
    }

    // A configuration may now name the levels.
    log4cplus::Logger logger = log4cplus::Logger::getInstance("qor_levels_test");
    std::istringstream properties("log4cplus.logger.qor_levels_test=ENTER\n");
    log4cplus::PropertyConfigurator(properties).configure();
    EXPECT_EQ(20200, logger.getLogLevel());
    // ENTER sets the threshold at 20200, so 20000 falls below it and 20300 passes.
    EXPECT_FALSE(logger.isEnabledFor(20000));
    EXPECT_TRUE(logger.isEnabledFor(20300));
}
}  // namespace
