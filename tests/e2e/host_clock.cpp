#include "host_clock.h"

#include <errno.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<long long> g_shift{0};

// The kernel's own time in 64 bits, read without the C library's wrappers,
// which are these; the wall clocks moved by the shift.
int KernelTime(clockid_t clock, std::int64_t* seconds, long* nanoseconds)
{
    struct timespec now = {};  // 64-bit seconds: the kit is built with a 64-bit time_t
#ifdef SYS_clock_gettime64
    if (syscall(SYS_clock_gettime64, clock, &now) != 0) return -1;
#else
    if (syscall(SYS_clock_gettime, clock, &now) != 0) return -1;
#endif
    *seconds = now.tv_sec;
    *nanoseconds = now.tv_nsec;
    if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) *seconds += g_shift.load();
    return 0;
}

}  // namespace

void ShiftHostClock(long long seconds)
{
    g_shift += seconds;
}

// The clock calls of units built with a 64-bit time_t: all on x86-64, the
// kit's on 32-bit x86 (where the C library's headers name them
// __clock_gettime64, __gettimeofday64 and __time64).
extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock, struct timespec* now) noexcept
{
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (KernelTime(clock, &seconds, &nanoseconds) != 0) return -1;
    now->tv_sec = static_cast<time_t>(seconds);
    now->tv_nsec = nanoseconds;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int gettimeofday(struct timeval* __restrict now,
                                                                   void* __restrict zone) noexcept
{
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (KernelTime(CLOCK_REALTIME, &seconds, &nanoseconds) != 0) return -1;
    if (zone != nullptr) *static_cast<struct timezone*>(zone) = {};
    now->tv_sec = static_cast<time_t>(seconds);
    now->tv_usec = static_cast<suseconds_t>(nanoseconds / 1000);
    return 0;
}

extern "C" __attribute__((visibility("default"))) time_t time(time_t* out) noexcept
{
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (KernelTime(CLOCK_REALTIME, &seconds, &nanoseconds) != 0) return static_cast<time_t>(-1);
    if (out != nullptr) *out = static_cast<time_t>(seconds);
    return static_cast<time_t>(seconds);
}

#if __TIMESIZE == 32
// The same calls with a 32-bit time_t, which Debian's i386 libraries
// (OpenSSL, SQLite, libstdc++, log4cplus) make: after 2038-01-19 03:14:07
// they fail with EOVERFLOW, as the C library's own do.
namespace {

struct Timespec32
{
    std::int32_t tv_sec;
    std::int32_t tv_nsec;
};

struct Timeval32
{
    std::int32_t tv_sec;
    std::int32_t tv_usec;
};

bool Fits32(std::int64_t seconds)
{
    if (seconds >= INT32_MIN && seconds <= INT32_MAX) return true;
    errno = EOVERFLOW;
    return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ClockGettime32(clockid_t clock, Timespec32* now) noexcept
    __asm__("clock_gettime");
extern "C" int ClockGettime32(clockid_t clock, Timespec32* now) noexcept
{
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (KernelTime(clock, &seconds, &nanoseconds) != 0 || !Fits32(seconds)) return -1;
    *now = {static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(nanoseconds)};
    return 0;
}

extern "C" __attribute__((visibility("default"))) int Gettimeofday32(Timeval32* now, void* zone) noexcept
    __asm__("gettimeofday");
extern "C" int Gettimeofday32(Timeval32* now, void* zone) noexcept
{
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (KernelTime(CLOCK_REALTIME, &seconds, &nanoseconds) != 0 || !Fits32(seconds)) return -1;
    if (zone != nullptr) *static_cast<struct timezone*>(zone) = {};
    *now = {static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(nanoseconds / 1000)};
    return 0;
}

extern "C" __attribute__((visibility("default"))) std::int32_t Time32(std::int32_t* out) noexcept __asm__("time");
extern "C" std::int32_t Time32(std::int32_t* out) noexcept
{
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (KernelTime(CLOCK_REALTIME, &seconds, &nanoseconds) != 0 || !Fits32(seconds)) return -1;
    if (out != nullptr) *out = static_cast<std::int32_t>(seconds);
    return static_cast<std::int32_t>(seconds);
}
#endif
