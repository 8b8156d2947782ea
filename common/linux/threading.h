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
// is joined without waiting out its period.
void SleepUnlessStopped(const std::atomic<bool>& stop, int milliseconds);
