#include "common/repair_deadline.h"

#include <atomic>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

// The deadline as the clock's count since its epoch: one atomic word that
// every thread reads and the first to begin sets.
std::atomic<int64_t> g_until{0};

std::atomic<int64_t> g_repairTime{Clock::duration(std::chrono::seconds(QOR_REPAIR_SECONDS)).count()};

}  // namespace

void BeginRepairs()
{
    const int64_t now = Clock::now().time_since_epoch().count();
    int64_t until = g_until.load();
    while (until <= now && !g_until.compare_exchange_weak(until, now + g_repairTime.load())) {
    }
}

RemovalDeadline::duration SetRepairTime(RemovalDeadline::duration time)
{
    const int64_t replaced = g_repairTime.exchange(Clock::duration(time).count());
    g_until.store(0);
    return Clock::duration(replaced);
}

RemovalDeadline RepairsUntil()
{
    return RemovalDeadline(Clock::duration(g_until.load()));
}

bool Expired(RemovalDeadline until)
{
    return Clock::now() >= until;
}
