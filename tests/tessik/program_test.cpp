// The tool as a program: banner and usage, what each option line runs, the
// thread tests over the stand-in core, its exported symbols and its locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sys/stat.h>

#include "console.h"
#include "qor_paths.h"
#include "support/DateTimeText.h"
#include "support/ProcessState.h"
#include "support/ModuleChecks.h"
#include "support/TempDir.h"
#include "test_paths.h"
#include "ToolRun.h"

using tessik_test::CToolSettings;
using tessik_test::HasLine;
using tessik_test::Lines;
using tessik_test::RunTool;

namespace {

const char* const kBanner = "QOR Diag tool version 3.1";
const char* const kUsage =
    "Usage: tessik.exe [-all] [-thr_test] [-thr_echo] [-thr_num num] [-period period] [-iter_num num][-rnd_term] "
    "[-com | -linqor | -core ] [-logs]";

TEST(Program, RunsEndWithExitCodeZero)
{
    CToolSettings settings;
    struct CRow
    {
        const char* what;
        std::string program;
        std::string arguments;
        std::vector<std::string> expected;  // after banner and usage
    };
    const std::vector<CRow> rows = {
        {"no arguments, stand-in core", TESSIK_STUB, "", {"Creating QOR: OK", "QOR version: 1.17.2230.1234-5678"}},
        {"library kit", TESSIK_STUB, "-core -linqor", {"Creating QOR: OK", "QOR version: 1.17.2230.1234-5678"}},
        // Until the core module is built, the real kit has no "QOR".
        {"real tool", TESSIK, "-thr_num", {"Creating QOR: OK"}},
        {"-logs ends the reading", TESSIK_STUB, "-all -logs -thr_test", {"Archiving logs:"}},
    };
    for (const CRow& row : rows) {
        test_support::CTempDir work;
        const auto run = RunTool(row.program, row.arguments, "", work.Path());
        EXPECT_EQ(0, run.status) << row.what << "\n" << run.output;
        const auto lines = Lines(run.output);
        ASSERT_GE(lines.size(), 2 + row.expected.size()) << row.what << "\n" << run.output;
        EXPECT_EQ(kBanner, lines[0]);
        EXPECT_EQ(kUsage, lines[1]);
        EXPECT_EQ(row.expected, std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + row.expected.size()))
            << row.what << "\n"
            << run.output;
    }
}

// liblinqor.so.1 configures log4cplus in a program of its host's: with a
// rolling appender that program (CreateQorEx ... DeleteQor, then the return
// from main) must end cleanly, its log whole.
TEST(Program, RollingLogThroughLiblinqorEndsCleanlyWithItsLines)
{
    CToolSettings settings;
    std::filesystem::create_directories(settings.Profile() + "own");
    std::ofstream(std::string(QOR_SYSCONFDIR) + "/qor/linqor.logconf")
        << "log4cplus.rootLogger=INFO, DAY\n"
           "log4cplus.appender.DAY=log4cplus::TimeBasedRollingFileAppender\n"
           "log4cplus.appender.DAY.FilenamePattern=${ProfilePath}own/%d{yyyy-MM-dd}.linqor.log\n"
           "log4cplus.appender.DAY.layout=log4cplus::PatternLayout\n"
           "log4cplus.appender.DAY.layout.ConversionPattern=%m%n\n";
    test_support::CTempDir work;
    const std::time_t began = std::time(nullptr);
    const auto run = RunTool(TESSIK_STUB, "-linqor", "", work.Path());
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_TRUE(HasLine(Lines(run.output), "Creating QOR: OK")) << run.output;

    const std::string log = test_support::DayFilesText(began, [&](std::time_t when) {
        return settings.Profile() + "own/" + test_support::DashedDayText(when) + ".linqor.log";
    });
    EXPECT_NE(std::string::npos, log.find("Инициализация приложения успешна")) << log;
    EXPECT_NE(std::string::npos, log.find("Завершение работы приложения выполнено")) << log;
}

// The demo's log settings: a plain FileAppender into a terminal's log that
// makes what is missing above it. Root's first start makes the partner's,
// the location's and the terminal's directories open to no other user,
// whatever the umask: none another user could make a terminal in first.
TEST(Program, FileAppenderIntoATerminalsLogMakesNoDirectoryOthersMayWrite)
{
    CToolSettings settings;
    std::ofstream(std::string(QOR_SYSCONFDIR) + "/qor/tessik.logconf")
        << "log4cplus.rootLogger=INFO, FILE\n"
           "log4cplus.appender.FILE=log4cplus::FileAppender\n"
           "log4cplus.appender.FILE.File=${ProfilePath}1/demo/1/log/demo.kit.log\n"
           "log4cplus.appender.FILE.Append=true\n"
           "log4cplus.appender.FILE.CreateDirs=true\n"
           "log4cplus.appender.FILE.layout=log4cplus::PatternLayout\n"
           "log4cplus.appender.FILE.layout.ConversionPattern=%m%n\n";
    test_support::CTempDir work;
    {
        const test_support::CUmask mask(0);
        const auto run = RunTool(TESSIK_STUB, "-all", "", work.Path());
        EXPECT_EQ(0, run.status) << run.output;
    }
    for (const std::string made : {"", "1", "1/demo", "1/demo/1", "1/demo/1/log"}) {
        struct stat info;
        ASSERT_EQ(0, lstat((settings.Profile() + made).c_str(), &info)) << made;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << made;
        EXPECT_EQ(0755u, info.st_mode & 07777) << made;
    }
    EXPECT_NE("", test_support::ReadFile(settings.Profile() + "1/demo/1/log/demo.kit.log"));
}

TEST(Program, AllPrintsTheModuleReport)
{
    CToolSettings settings;
    const auto lines = Lines(RunTool(TESSIK_STUB, "-all").output);
    const auto report = std::find(lines.begin(), lines.end(), "Client Files: ");
    ASSERT_NE(lines.end(), report);
    const std::vector<std::string> expected = {
        "libulmarsh.so.1\t1.4.2230", "libfennow.so.1\t0.0.0",     "libmorvane.so.1\t0.0.0", "libkestrin.so.1\t0.0.0",
        "libsorbel.so.1\t0.0.0",     "liblinqor.so.1\t1.17.2230", "libplinth.so.1\t0.0.0",  ""};
    // The stand-in kit's lib directory holds liblinqor.so.1 and the framework
    // alone.
    EXPECT_EQ(expected, std::vector<std::string>(report + 1, report + 1 + expected.size()));
}

TEST(Program, InitialisationTestRunsEachTesterOnItsTerminal)
{
    CToolSettings settings;
    settings.LogStubToFile();
    const auto run = RunTool(TESSIK_STUB, "-thr_test -thr_num 3 -iter_num 2 -period 0");
    // A sanitizer's report ends the tool with a status of its own.
    EXPECT_EQ(0, run.status);
    const auto lines = Lines(run.output);
    const auto stub = Lines(settings.StubLog());
    for (int k = 0; k < 3; ++k) {
        const std::string tester = "TesterThread " + std::to_string(k) + ": ";
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(HasLine(lines, std::to_string(i) + ":" + tester + "QOR Initialization: OK")) << run.output;
        EXPECT_GE(std::count(lines.begin(), lines.end(), tester + "QOR Finalize: OK"), 2) << run.output;
        // The single run's kit has terminal 7 from the tool's file; tester k
        // sets k + 1.
        EXPECT_GE(std::count(stub.begin(), stub.end(), "Init terminal " + std::to_string(k + 1)), 2)
            << settings.StubLog();
    }
}

TEST(Program, InitialisationTesterStopsAtAFailedInit)
{
    CToolSettings settings;
    settings.SetEnv({{"StubInitResult", "-595"}});
    const auto lines = Lines(RunTool(TESSIK_STUB, "-thr_test -thr_num 2 -iter_num 3 -period 0").output);
    for (int k = 0; k < 2; ++k) {
        const std::string failed =
            "0:TesterThread " + std::to_string(k) + ": QOR Initialization: FAILED (stub error -595)";
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), failed));
    }
    EXPECT_FALSE(HasLine(lines, "1:TesterThread 0: QOR Initialization: FAILED (stub error -595)"));
}

TEST(Program, EchoTestCountersAgree)
{
    CToolSettings settings;
    settings.SetEnv({{"StubEchoDelayMs", "5"}});
    // The testers echo for the period only; on a loaded machine their start
    // alone can take a second, so the period leaves room for a few echoes.
    const auto run = RunTool(TESSIK_STUB, "-thr_echo -thr_num 3 -period 5");
    EXPECT_EQ(0, run.status);
    const auto lines = Lines(run.output);
    const std::regex counters("EchoCount: (\\d+) EchoErrors: (\\d+) InProgress: (\\d+)");
    int echoes = 0, lastCount = 0, lastInProgress = -1, countersLines = 0;
    for (const std::string& line : lines) {
        std::smatch match;
        if (line.find(": QOR Echo: OK") != std::string::npos) ++echoes;
        if (!std::regex_match(line, match, counters)) continue;
        ++countersLines;
        const int count = std::stoi(match[1]), inProgress = std::stoi(match[3]);
        EXPECT_EQ("0", match[2].str()) << line;
        EXPECT_GE(count, lastCount) << line;
        EXPECT_TRUE(inProgress >= 0 && inProgress <= 3) << line;
        lastCount = count;
        lastInProgress = inProgress;
    }
    EXPECT_GT(echoes, 3) << run.output;
    EXPECT_EQ(echoes, lastCount);
    EXPECT_EQ(0, lastInProgress);
    EXPECT_EQ(echoes + 3, countersLines) << "one line an echo and one a tester's end";
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(HasLine(lines, "TesterThread " + std::to_string(k) + ": QOR Initialization: OK"));
        EXPECT_TRUE(HasLine(lines, "TesterThread " + std::to_string(k) + ": QOR Finalize: OK"));
    }
}

TEST(Program, ExportsItsGlobalData)
{
    const auto symbols = test_support::ExportedSymbols(TESSIK);
    const std::set<std::string> defined(symbols.begin(), symbols.end());
    for (const char* name : {"app", "bVerbose", "szFiles", "szServerFiles", "CoreDLL", "crc32tab"})
        EXPECT_EQ(1u, defined.count(name)) << name;
    EXPECT_EQ((std::vector<std::string>{"CreateQorEx", "DeleteQor", "VersionBuild", "VersionMajor", "VersionMinor"}),
              test_support::ExportedSymbols(REAL_LINQOR));
}

TEST(Program, ConsoleLocaleKeepsTheDecimalPoint)
{
    const test_support::CProcessLocale restored;
    SetConsoleLocale();
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    EXPECT_STREQ("ru_RU.koi8-r", std::setlocale(LC_CTYPE, nullptr)) << "localedef -i ru_RU -f KOI8-R ru_RU.KOI8-R";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    EXPECT_STREQ("2.5", text);
}

}  // namespace
