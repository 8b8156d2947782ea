#pragma once

#include <pthread.h>

// A recursive POSIX mutex: the thread that holds it may take it again, so an
// object's operations can call each other under one lock. It must be unlocked
// as often as it was locked.
class CMutex
{
public:
    CMutex();
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Waits for the mutex. Returns the pthread_mutex_lock result (0 on success).
    int Lock();
    // Releases one hold. Returns the pthread_mutex_unlock result (0 on success).
    int Unlock();
    // Takes the mutex only when that needs no waiting; true when it was taken.
    bool TryLock();

private:
    pthread_mutex_t m_mutex;
};
