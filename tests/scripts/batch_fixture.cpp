// Cases that a batch run must not let pass: one ends its process before
// the case after it runs, one runs past its own time limit. The batch
// runner's test starts this program through scripts/grouped-tests.py; it is
// never one of the build's own tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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

// Its test gives it a limit of a second; it is ended long before this.
TEST(Overrun, RunsPastItsLimit)
{
    std::this_thread::sleep_for(std::chrono::minutes(10));
}

TEST(Counted, Passes) {}

TEST(Counted, Skips)
{
    GTEST_SKIP() << "counted apart";
}
