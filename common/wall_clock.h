// The kit's wall clock: seconds and microseconds after the epoch in 64 bits
// (clock_gettime on a 64-bit time_t, also on 32-bit x86), so that no date the
// kit stamps or compares wraps in 2038. Every date the kit takes from the
// system's clock comes from here.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>

namespace wall_clock {

struct Reading
{
    std::int64_t seconds;
    std::int32_t microseconds;  // 0..999999
};

// Now. A failed read (which the kernel never gives for this clock and a
// valid address) answers with the last good one instead of the epoch, so
// that no stamp or age jumps back decades.
inline Reading Now()
{
    static std::atomic<std::int64_t> lastMicroseconds{0};
    struct timespec now = {};
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
        const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec);
        const auto microseconds = static_cast<std::int32_t>(now.tv_nsec / 1000);
        lastMicroseconds.store(seconds * 1000000 + microseconds, std::memory_order_relaxed);
        return {seconds, microseconds};
    }
    const std::int64_t last = lastMicroseconds.load(std::memory_order_relaxed);
    return {last / 1000000, static_cast<std::int32_t>(last % 1000000)};
}

inline std::int64_t NowSeconds()
{
    return Now().seconds;
}

}  // namespace wall_clock
