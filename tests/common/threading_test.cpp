#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/linux/threading.h"

using system_api::CThread;

namespace {
// Waits (without a time assertion) until condition holds; fails after a
// generous bound so that a broken build does not hang.
template <typename Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        SleepMs(1);
    }
    return false;
}

// Whether a thread other than the caller can take mutex now (it lets go
// again at once).
bool OtherThreadCanTake(CMutex& mutex)
{
    bool took = false;
    std::thread([&] {
        took = mutex.TryLock();
        if (took) mutex.Unlock();
    }).join();
    return took;
}

// Runs until asked to stop.
int UntilStopped(void* context, const std::atomic<bool>& stop)
{
    auto* started = static_cast<std::atomic<bool>*>(context);
    *started = true;
    while (!stop) SleepMs(1);
    return 0;
}

// Returns by itself at once.
int ReturnAtOnce(void* context, const std::atomic<bool>&)
{
    ++*static_cast<std::atomic<int>*>(context);
    return 0;
}

TEST(Mutex, IsRecursiveAndExclusive)
{
    CMutex mutex;
    ASSERT_EQ(0, mutex.Lock());
    ASSERT_TRUE(mutex.TryLock());
    EXPECT_FALSE(OtherThreadCanTake(mutex));
    EXPECT_EQ(0, mutex.Unlock());
    EXPECT_FALSE(OtherThreadCanTake(mutex));
    EXPECT_EQ(0, mutex.Unlock());
    EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(ScopedLock, ReleasesEveryCountedHold)
{
    CMutex mutex;
    {
        CScopedLock lock(&mutex);
        EXPECT_EQ(0, lock.Lock());
        EXPECT_TRUE(lock.TryLock());
        lock.Unlock();
        EXPECT_FALSE(OtherThreadCanTake(mutex));
    }
    EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(ScopedLock, DeferredGuardHoldsNothing)
{
    CMutex mutex;
    CScopedLock lock(&mutex, true);
    lock.Unlock();  // count 0: must not release a hold it does not have
    lock.Unlock();
    EXPECT_TRUE(OtherThreadCanTake(mutex));
    // The mutex held outside the guard stays held by its owner.
    ASSERT_EQ(0, mutex.Lock());
    lock.Unlock();
    EXPECT_FALSE(OtherThreadCanTake(mutex));
    EXPECT_EQ(0, mutex.Unlock());
}

TEST(Thread, NeverStartedIsIdle)
{
    CThread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.HasExited());
    EXPECT_EQ(0u, thread.GetThreadId());
    EXPECT_EQ(0, thread.Stop(0));
    EXPECT_EQ(0, thread.Stop(CThread::NO_WAIT));
    EXPECT_EQ(0, thread.GetLastError());
}

TEST(Thread, RunningThreadStopsAndJoins)
{
    CThread thread;
    std::atomic<bool> started(false);
    ASSERT_EQ(0, thread.Start(&UntilStopped, &started));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_NE(0u, thread.GetThreadId());
    EXPECT_NE(CThread::GetCurrentThreadId(), thread.GetThreadId());
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    EXPECT_FALSE(thread.HasExited());
    EXPECT_EQ(-1, thread.Start(&UntilStopped, &started));

    EXPECT_EQ(0, thread.Stop(0));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.HasExited());
    EXPECT_EQ(0u, thread.GetThreadId());
    EXPECT_EQ(0, thread.GetLastError());
}

TEST(Thread, StopWithoutWaitKeepsTheThreadHeld)
{
    CThread thread;
    std::atomic<bool> started(false);
    ASSERT_EQ(0, thread.Start(&UntilStopped, &started));
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));

    EXPECT_EQ(0, thread.Stop(CThread::NO_WAIT));
    EXPECT_TRUE(thread.IsRunning());
    // The function sees the flag and returns; the handle stays until joined.
    EXPECT_TRUE(WaitFor([&] { return thread.HasExited(); }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(0, thread.Stop(0));
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, EndedThreadIsHeldUntilStopped)
{
    CThread thread;
    std::atomic<int> runs(0);
    ASSERT_EQ(0, thread.Start(&ReturnAtOnce, &runs));
    ASSERT_TRUE(WaitFor([&] { return thread.HasExited(); }));
    EXPECT_EQ(1, runs);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(-1, thread.Start(&ReturnAtOnce, &runs));

    EXPECT_EQ(0, thread.Stop(0));
    EXPECT_FALSE(thread.HasExited());
    ASSERT_EQ(0, thread.Start(&ReturnAtOnce, &runs));
    EXPECT_EQ(0, thread.Stop(0));
    EXPECT_EQ(2, runs);
}

TEST(Thread, SeveralThreadsStopTogether)
{
    CThread threads[3];
    std::atomic<bool> started[3] = {{false}, {false}, {false}};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, threads[i].Start(&UntilStopped, &started[i]));
    for (CThread& thread : threads) EXPECT_EQ(0, thread.Stop(CThread::NO_WAIT));
    for (CThread& thread : threads) EXPECT_EQ(0, thread.Stop(0));
    for (CThread& thread : threads) EXPECT_FALSE(thread.IsRunning());
}

// Sleeps an hour unless stopped, then counts its return.
int SleepsAnHour(void* context, const std::atomic<bool>& stop)
{
    SleepUnlessStopped(stop, 3600 * 1000);
    ++*static_cast<std::atomic<int>*>(context);
    return 0;
}

// Without the early end, Stop would wait out the hour and the test run's
// time limit would fail it.
TEST(Thread, StopEndsAStopAwareSleep)
{
    std::atomic<int> returned{0};
    CThread thread;
    ASSERT_EQ(0, thread.Start(&SleepsAnHour, &returned));
    ASSERT_EQ(0, thread.Stop(0));
    EXPECT_EQ(1, returned.load());
    EXPECT_FALSE(thread.IsRunning());
}

// A stop ends only the sleeps whose flag it set: the other thread sleeps on
// until its own stop.
TEST(Thread, StopEndsOnlyItsOwnThreadsSleep)
{
    std::atomic<int> stoppedReturned{0};
    std::atomic<int> otherReturned{0};
    CThread stopped;
    CThread other;
    ASSERT_EQ(0, other.Start(&SleepsAnHour, &otherReturned));
    ASSERT_EQ(0, stopped.Start(&SleepsAnHour, &stoppedReturned));
    ASSERT_EQ(0, stopped.Stop(0));
    EXPECT_EQ(1, stoppedReturned.load());
    EXPECT_EQ(0, otherReturned.load());
    EXPECT_TRUE(other.IsRunning());
    ASSERT_EQ(0, other.Stop(0));
    EXPECT_EQ(1, otherReturned.load());
}

// The calling thread's voluntary context switches so far, -1 when the
// system does not tell.
long VoluntarySwitches()
{
    std::ifstream status("/proc/thread-self/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// A stop-aware sleep waits in one go: it does not wake every few
// milliseconds to look at its flag (every 5 ms would be some 60 times here).
TEST(Thread, StopAwareSleepWaitsInOneGo)
{
    const std::atomic<bool> running{false};
    const long before = VoluntarySwitches();
    ASSERT_GE(before, 0);
    SleepUnlessStopped(running, 300);
    EXPECT_LT(VoluntarySwitches() - before, 10);
}

TEST(Thread, StopAwareSleepOfNothingReturns)
{
    const std::atomic<bool> running{false};
    SleepUnlessStopped(running, 0);
    SleepUnlessStopped(running, -5);
    const std::atomic<bool> stopped{true};
    SleepUnlessStopped(stopped, 3600 * 1000);
}

TEST(Random, DrawsLettersAndValues)
{
    CRandom random;
    unsigned char letters[11] = {};
    EXPECT_EQ(0, random.GetLowercase(letters, 10));
    EXPECT_EQ(0, random.GetLastError());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(letters[i] >= 'a' && letters[i] <= 'z') << int(letters[i]);
    EXPECT_EQ(0, letters[10]);

    CRandom second;  // seeds no more; draws as well
    const int64_t a = second.GetInt64();
    const int64_t b = second.GetInt64();
    EXPECT_EQ(0, second.GetLastError());
    EXPECT_NE(a, b);
}

// Values come from a block drawn ahead: many more than one block holds are
// all different, and a forked child draws its own, not its parent's next.
TEST(Random, ValuesDrawnAheadAreNeverRepeated)
{
    CRandom random;
    std::set<int64_t> seen;
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(seen.insert(random.GetInt64()).second) << i;
        EXPECT_EQ(0, random.GetLastError());
    }
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        const int64_t drawn = CRandom().GetInt64();
        const bool written = write(pipeEnds[1], &drawn, sizeof drawn) == static_cast<ssize_t>(sizeof drawn);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    int64_t childValue = 0;
    const ssize_t got = read(pipeEnds[0], &childValue, sizeof childValue);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_EQ(static_cast<ssize_t>(sizeof childValue), got);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int64_t parentValue = random.GetInt64();
    EXPECT_NE(parentValue, childValue);
    EXPECT_EQ(0u, seen.count(childValue));
}

TEST(Random, FailedDrawIsReported)
{
    CRandom random;
    unsigned char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(-1, random.GetLowercase(buffer, -1));
    EXPECT_EQ(-1, random.GetLastError());
    random.GetBytes(buffer, -1);
    EXPECT_EQ(-1, random.GetLastError());
    random.GetBytes(nullptr, 4);
    EXPECT_EQ(-1, random.GetLastError());
    random.GetBytes(buffer, sizeof(buffer));
    EXPECT_EQ(0, random.GetLastError());
}
}  // namespace
