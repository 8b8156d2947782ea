/*
 * Turns the command line into one run of the tool: either the logs are archived and nothing else
 * happens, or a single run is followed by the threading tests chosen, initialization before echo.
 * An exception from any of these steps, parsing included, ends the run with its text printed.
 */
#include "program.h"

#include <exception>

#include "command_line.h"
#include "console.h"
#include "globals.h"
#include "log_collection.h"
#include "single_run.h"
#include "thread_tests.h"

int RunTessik(int argc, const char* const* argv)
{
    SetConsoleLocale();
    PrintLine("QOR Diag tool version 3.1");
    PrintLine(
        "Usage: tessik.exe [-all] [-thr_test] [-thr_echo] [-thr_num num] [-period period] [-iter_num num]"
        "[-rnd_term] [-com | -linqor | -core ] [-logs]");
    try {
        const CRunOptions options = ParseCommandLine(argc, argv);
        bVerbose = options.verbose;
        if (options.logs) {
            ArchiveLogs();
            return 0;
        }
        // Runs even when no test is asked for; if it throws, both tests are skipped.
        SingleRun(options.kitType);
        if (options.initTest)
            DoThreadingTest<CQorInitTester>(options.threads, options.period, options.kitType, options.randomTerminals,
                                            options.iterations);
        if (options.echoTest)
            DoThreadingTest<CQorEchoTester>(options.threads, options.period, options.kitType, options.randomTerminals,
                                            options.iterations);
    } catch (const std::exception& error) {
        PrintLine(error.what());
    }
    return 0;
}
