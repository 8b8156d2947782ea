#pragma once

// The thread layer: recursive mutexes, their guard, threads, the millisecond
// sleep, random numbers and the profile lock file.
#include "common/linux/Mutex.h"
#include "common/linux/ProfileLock.h"
#include "common/linux/Random.h"
#include "common/linux/ScopedLock.h"
#include "common/linux/Thread.h"

#include <atomic>

// Sleeps the given milliseconds; zero and negative values return at once.
void SleepMs(int milliseconds);

// SleepMs that ends early once stop is set: a polling thread being stopped
// is joined without waiting out its period. It wakes only then, or when the
// period is over, provided whoever sets stop says so (WakeStopAwareSleeps),
// as CThread::Stop does.
void SleepUnlessStopped(const std::atomic<bool>& stop, int milliseconds);
// Ends the stop-aware sleeps of this module whose flag is now set; the
// others sleep on.
void WakeStopAwareSleeps();
