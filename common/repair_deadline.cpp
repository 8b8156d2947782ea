#include "common/repair_deadline.h"

#include <atomic>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

// The deadline as the clock's count since its epoch: one atomic word that
// every thread reads and the first to begin sets.
std::atomic<int64_t> g_until{0};

const Clock::duration kRepairTime = std::chrono::seconds(1);

}  // namespace

void BeginRepairs()
{
    const int64_t now = Clock::now().time_since_epoch().count();
    int64_t until = g_until.load();
    while (until <= now && !g_until.compare_exchange_weak(until, now + Clock::duration(kRepairTime).count())) {
    }
}

RemovalDeadline RepairsUntil()
{
    return RemovalDeadline(Clock::duration(g_until.load()));
}

bool Expired(RemovalDeadline until)
{
    return Clock::now() >= until;
}
