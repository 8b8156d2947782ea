// The option table: arguments to what runs, and the version text's form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "single_run.h"

namespace {

// Checks two pure text functions by table: ParseCommandLine, which turns arguments into a
// CRunOptions, and FormatVersion. An option row holds the arguments and the whole result expected
// of them, built by With from the defaults. Both results go through Describe, so a mismatch shows
// every setting as readable text.
struct COptionRow
{
    // Without the program's name, which the test puts in front.
    std::vector<const char*> arguments;
    CRunOptions expected;
};

// Starts from the defaults, so a row states only what its arguments change; change is a plain
// function pointer, so the lambdas given cannot capture.
CRunOptions With(void (*change)(CRunOptions&))
{
    CRunOptions options;
    change(options);
    return options;
}

// The comparison sees only what is printed here: a field added to CRunOptions must be added too,
// or a wrong value in it passes unnoticed.
std::string Describe(const CRunOptions& o)
{
    std::ostringstream out;
    out << "all=" << o.verbose << " thr_test=" << o.initTest << " thr_echo=" << o.echoTest
        << " rnd=" << o.randomTerminals << " logs=" << o.logs << " threads=" << o.threads
        << " iterations=" << o.iterations << " period=" << o.period << " kit=" << o.kitType;
    return out.str();
}

TEST(CommandLine, OptionsGiveWhatRuns)
{
    // A bare CRunOptions() expects the defaults; after "-linqor", "-core" brings them back, as the
    // later of the two wins.
    const std::vector<COptionRow> rows = {
        {{}, CRunOptions()},
        {{"-all", "-thr_test", "-thr_echo", "-rnd_term"},
         With([](CRunOptions& o) { o.verbose = o.initTest = o.echoTest = o.randomTerminals = true; })},
        {{"-thr_num", "3", "-iter_num", "2", "-period", "5"}, With([](CRunOptions& o) {
             o.threads = 3;
             o.iterations = 2;
             o.period = 5;
         })},
        // A number option as the last argument is ignored.
        {{"-thr_num"}, CRunOptions()},
        // Text that is no number gives 0.
        {{"-thr_num", "many"}, With([](CRunOptions& o) { o.threads = 0; })},
        // The number is taken even when it looks like an option.
        {{"-period", "-all"}, With([](CRunOptions& o) { o.period = 0; })},
        {{"-core", "-linqor"}, With([](CRunOptions& o) { o.kitType = IQorObject::Linqor; })},
        {{"-linqor", "-core"}, CRunOptions()},
        // "-com" is named by the usage line only; unknown words are ignored.
        {{"-com", "extra", "-ALL"}, CRunOptions()},
        // "-logs" ends the reading.
        {{"-all", "-logs", "-thr_test", "-linqor"}, With([](CRunOptions& o) { o.verbose = o.logs = true; })},
        {{"-thr_echo", "-thr_test"}, With([](CRunOptions& o) { o.initTest = o.echoTest = true; })},
    };
    for (const COptionRow& row : rows) {
        std::vector<const char*> argv = {"tessik"};
        argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
        // No null pointer ends this array, unlike main's argv: the count alone bounds it.
        const CRunOptions parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string arguments;
        for (const char* argument : row.arguments) arguments += std::string(argument) + " ";
        EXPECT_EQ(Describe(row.expected), Describe(parsed)) << "arguments: " << arguments;
    }
}

// The fourth number is padded to eight digits and split in half, so 45 gives 0000-0045. A fifth
// part is dropped, an empty one counts as 0, and text with fewer than four parts stays as it is.
TEST(VersionText, DigitsAndDotsAreFormattedAnythingElseIsKept)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"1.17.2230.12345678", "1.17.2230.1234-5678"},
        {"1.2.3.00000045", "1.2.3.0000-0045"},
        {"1.2.3.45.6", "1.2.3.0000-0045"},
        {"1..3.7", "1.0.3.0000-0007"},
        {"1.2.3", "1.2.3"},
        {"0.0.0.0 can't open file /x/libkestrin.so.1", "0.0.0.0 can't open file /x/libkestrin.so.1"},
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(row.second, FormatVersion(row.first)) << row.first;
}

}  // namespace
