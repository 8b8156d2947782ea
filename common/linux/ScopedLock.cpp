/*
 * Counts one guard's holds on a borrowed mutex, nested ones included, so that destruction gives
 * back just that many.
 */
#include "common/linux/ScopedLock.h"

CScopedLock::CScopedLock(CMutex* mutex, bool deferLock) : m_mutex(mutex), m_count(0)
{
    if (!deferLock) Lock();
}

CScopedLock::~CScopedLock()
{
    while (m_count > 0) Unlock();
}

int CScopedLock::Lock()
{
    const int result = m_mutex->Lock();
    ++m_count;
    return result;
}

bool CScopedLock::TryLock()
{
    if (!m_mutex->TryLock()) return false;
    ++m_count;
    return true;
}

void CScopedLock::Unlock()
{
    // An extra call must not release a hold that another guard took.
    if (m_count <= 0) return;
    m_mutex->Unlock();
    --m_count;
}
