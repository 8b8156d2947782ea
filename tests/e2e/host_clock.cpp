#include "host_clock.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long long> g_shift{0};

time_t Shifted(time_t seconds)
{
    return seconds + static_cast<time_t>(g_shift.load());
}

}  // namespace

void ShiftHostClock(long long seconds)
{
    g_shift += seconds;
}

// The kernel's own time, read without the C library's wrappers, which are
// these.
extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock, struct timespec* now) noexcept
{
    if (syscall(SYS_clock_gettime, clock, now) != 0) return -1;
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) now->tv_sec = Shifted(now->tv_sec);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int gettimeofday(struct timeval* __restrict now,
                                                                   void* __restrict zone) noexcept
{
    if (syscall(SYS_gettimeofday, now, zone) != 0) return -1;
    now->tv_sec = Shifted(now->tv_sec);
    return 0;
}

extern "C" __attribute__((visibility("default"))) time_t time(time_t* out) noexcept
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return static_cast<time_t>(-1);
    if (out != nullptr) *out = now.tv_sec;
    return now.tv_sec;
}
