#pragma once

// Siblings by bare name: installed, these headers lie under the host's
// include directory, not at its top.
#include "Mutex.h"

// Guard over one CMutex (not owned) that counts its own holds and releases
// all of them when destroyed. Used by one thread only.
class CScopedLock
{
public:
    // Locks at once unless deferLock is true.
    explicit CScopedLock(CMutex* mutex, bool deferLock = false);
    // Releases every hold this guard still counts.
    ~CScopedLock();
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    // Locks once more; the count grows whatever the result.
    // Returns the pthread_mutex_lock result (0 on success).
    int Lock();
    // True when the mutex was taken without waiting (then counted).
    bool TryLock();
    // Releases one counted hold; does nothing when the count is 0.
    void Unlock();

private:
    CMutex* m_mutex;
    int m_count;
};
