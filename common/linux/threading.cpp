#include "common/linux/threading.h"

#include <unistd.h>

#include <algorithm>

namespace {

// How often SleepUnlessStopped looks at its flag.
constexpr int kStopCheckMs = 5;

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
    for (int left = milliseconds; left > 0 && !stop; left -= kStopCheckMs) SleepMs(std::min(left, kStopCheckMs));
}
