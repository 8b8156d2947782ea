// Log settings as every start reads them: only a file no one but root could
// have written is loaded; any other gives way to the kit's own defaults, in
// root's start and a register user's alike.
#include "common/logging/log_config.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/AsNobody.h"
#include "support/TempDir.h"

namespace {

TEST(LogSettingsFile, OnlyRootsClosedSettingsAreLoaded)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    const struct
    {
        const char* what;
        uid_t owner;
        mode_t mode;
        bool loaded;
    } rows[] = {{"root's, closed", 0, 0644, true},
                {"root's, open to all writes", 0, 0666, false},
                {"root's, open to the group's writes", 0, 0664, false},
                {"a register user's", nobody->pw_uid, 0644, false}};
    test_support::CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string file = dir / "program.logconf";
    std::ofstream(file) << "log4cplus.rootLogger=INFO, Planted\n"
                           "log4cplus.appender.Planted=log4cplus::FileAppender\n"
                           "log4cplus.appender.Planted.File=/etc/cron.d/planted\n";
    LogSettingsSource source;
    source.file = file;
    source.dayLog = "${UserLogPath}%d{yyMMdd}.program.${User}.log";
    // 0 when the settings read are the file's as loaded says, else the kit's
    // defaults.
    const auto read = [&](bool loaded) {
        const log4cplus::helpers::Properties properties = ReadLogSettings(source);
        const bool planted = properties.getProperty("log4cplus.appender.Planted") == "log4cplus::FileAppender";
        const bool defaults = properties.getProperty("log4cplus.appender.DAY.FilenamePattern") == source.dayLog &&
                              properties.getProperty("log4cplus.rootLogger") == "INFO, DAY";
        return planted == loaded && defaults != loaded ? 0 : 1;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(0, chown(file.c_str(), row.owner, 0));
        ASSERT_EQ(0, chmod(file.c_str(), row.mode));
        EXPECT_EQ(0, read(row.loaded)) << "root's start";
        EXPECT_EQ(0, test_support::RunAsNobody([&] { return read(row.loaded); })) << "a register user's start";
    }
}

}  // namespace
