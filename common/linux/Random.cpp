#include "common/linux/Random.h"

#include <atomic>

#include <openssl/rand.h>

#include "common/wall_clock.h"

namespace {
// One per deliverable, since each compiles this unit in.
std::atomic<bool> g_needsSeed(true);
}

CRandom::CRandom() : m_lastError(0)
{
    if (g_needsSeed.exchange(false)) {
        const wall_clock::Reading now = wall_clock::Now();
        RAND_seed(&now, sizeof(now));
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
    GetBytes(&value, sizeof(value));
    return value;
}

int CRandom::GetLowercase(unsigned char* buffer, int length)
{
    GetBytes(buffer, length);
    if (m_lastError != 0) return m_lastError;
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>('a' + buffer[i] % 26);
    return 0;
}
