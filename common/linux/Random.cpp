#include "common/linux/Random.h"

#include <atomic>
#include <cstring>

#include <pthread.h>

#include <openssl/rand.h>

#include "common/wall_clock.h"

namespace {
// One per deliverable, since each compiles this unit in.
std::atomic<bool> g_needsSeed(true);

// Counts the forks of the process: a child must not draw what its parent
// drew ahead.
std::atomic<unsigned> g_forks(0);
void CountFork()
{
    g_forks.fetch_add(1, std::memory_order_relaxed);
}

// A thread's bytes drawn ahead; used bytes are wiped. Plain data: nothing
// to run when a module and its threads go.
struct DrawnAhead
{
    unsigned char bytes[256];
    unsigned used;
    unsigned forks;
};
thread_local DrawnAhead t_drawn = {{}, sizeof t_drawn.bytes, 0};
}  // namespace

CRandom::CRandom() : m_lastError(0)
{
    if (g_needsSeed.exchange(false)) {
        const wall_clock::Reading now = wall_clock::Now();
        RAND_seed(&now, sizeof(now));
        pthread_atfork(nullptr, nullptr, CountFork);
    }
}

void CRandom::GetBytes(void* buffer, int length)
{
    if (!buffer && length > 0) {
        m_lastError = -1;
        return;
    }
    m_lastError = RAND_bytes(static_cast<unsigned char*>(buffer), length) == 1 ? 0 : -1;
}

int64_t CRandom::GetInt64()
{
    int64_t value = -1;
    DrawnAhead& drawn = t_drawn;
    const unsigned forks = g_forks.load(std::memory_order_relaxed);
    if (drawn.used + sizeof value > sizeof drawn.bytes || drawn.forks != forks) {
        GetBytes(drawn.bytes, sizeof drawn.bytes);
        if (m_lastError != 0) {
            drawn.used = sizeof drawn.bytes;
            return value;
        }
        drawn.used = 0;
        drawn.forks = forks;
    }
    std::memcpy(&value, drawn.bytes + drawn.used, sizeof value);
    std::memset(drawn.bytes + drawn.used, 0, sizeof value);
    drawn.used += sizeof value;
    m_lastError = 0;
    return value;
}

int CRandom::GetLowercase(unsigned char* buffer, int length)
{
    GetBytes(buffer, length);
    if (m_lastError != 0) return m_lastError;
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>('a' + buffer[i] % 26);
    return 0;
}
