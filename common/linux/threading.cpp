#include "common/linux/threading.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

// Where stop-aware sleeps wait: a sleeping thread wakes when its period is
// over or when a stop is said, not every few milliseconds to look at its
// flag. Each module holds its own, as it holds the threads it stops.
struct SleepSignal
{
    std::mutex lock;
    std::condition_variable wake;
};

// Never destroyed: a thread stopped without waiting may still sleep here
// while the process ends.
SleepSignal& Signal()
{
    alignas(SleepSignal) static unsigned char storage[sizeof(SleepSignal)];
    static SleepSignal* const signal = new (storage) SleepSignal();
    return *signal;
}

}  // namespace

void SleepMs(int milliseconds)
{
    if (milliseconds <= 0) return;
    const int seconds = milliseconds / 1000;
    const int micros = (milliseconds % 1000) * 1000;
    if (seconds > 0) sleep(seconds);
    if (micros > 0) usleep(micros);
}

void SleepUnlessStopped(const std::atomic<bool>& stop, int milliseconds)
{
    if (milliseconds <= 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    SleepSignal& signal = Signal();
    std::unique_lock<std::mutex> lock(signal.lock);
    signal.wake.wait_until(lock, until, [&stop] { return stop.load(); });
}

void WakeStopAwareSleeps()
{
    // Taken once: a sleeper between its look at the flag and its wait holds
    // the lock, so it is waiting by the time it is woken.
    SleepSignal& signal = Signal();
    {
        const std::lock_guard<std::mutex> lock(signal.lock);
    }
    signal.wake.notify_all();
}
