// Cases that a batch run must not let pass, or must hold to the right
// limit, and cases it must pass. The batch runner's test starts this program
// through scripts/grouped-tests.py and scripts/run-batch.py; it is never one
// of the build's own tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A child in a session of its own, so that only the runner can still find
// it once the program has ended; it holds the program's output open.
pid_t StartSleeper()
{
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        setsid();
        for (;;) pause();
    }
    return sleeper;
}

// Each such case is ended by the runner long before this.
void SleepLong()
{
    std::this_thread::sleep_for(std::chrono::minutes(10));
}

}  // namespace

TEST(EarlyExit, Passes) {}

TEST(EarlyExit, EndsTheProcess)
{
    std::exit(0);
}

TEST(EarlyExit, FailsAfterIt)
{
    FAIL() << "a case after an early exit";
}

TEST(Overrun, Passes) {}

// Its test gives it a limit of a second.
TEST(Overrun, RunsPastItsLimit)
{
    SleepLong();
}

TEST(Counted, Passes) {}

TEST(Counted, Skips)
{
    GTEST_SKIP() << "counted apart";
}

TEST(Counted, DISABLED_NeverRuns) {}

TEST(Orphan, ForksASleeperAndAborts)
{
    std::printf("sleeper %d\n", static_cast<int>(StartSleeper()));
    std::fflush(stdout);
    std::abort();
}

// The runner is sent SIGTERM once this line is out.
TEST(Interrupted, WaitsWithASleeper)
{
    std::printf("program %d sleeper %d\n", static_cast<int>(getpid()), static_cast<int>(StartSleeper()));
    std::fflush(stdout);
    SleepLong();
}

// Lines that hold a start marker but are not GoogleTest's: the case keeps
// its own limit of a second, not the longer one of the case they name.
TEST(Marker, PrintsARunLine)
{
    std::printf("a case may print [ RUN      ] Marker.Other\n");
    std::printf("[ RUN      ] Marker.Other is how a case starts\n");
    std::fflush(stdout);
    SleepLong();
}

TEST(Marker, Other) {}

// The failing case's end line names its parameter; the stall after it,
// outside any case, is held to the batch's largest limit, not to the
// case's own second.
class ParameterLine : public testing::TestWithParam<int>
{
public:
    static void TearDownTestSuite() { std::this_thread::sleep_for(std::chrono::seconds(2)); }
};

TEST_P(ParameterLine, FailsOnTwo)
{
    EXPECT_NE(2, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Stalls, ParameterLine, testing::Values(1, 2));

// The program's output closes while the case goes on.
TEST(Closed, Passes) {}

TEST(Closed, ClosesItsOutputAndHangs)
{
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    SleepLong();
}

// Run alone, under a filter that names both.
TEST(Alone, Passes) {}

TEST(Alone, PassesToo) {}
