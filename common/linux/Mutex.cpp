#include "common/linux/Mutex.h"

CMutex::CMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CMutex::~CMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

int CMutex::Lock()
{
    return pthread_mutex_lock(&m_mutex);
}

int CMutex::Unlock()
{
    return pthread_mutex_unlock(&m_mutex);
}

bool CMutex::TryLock()
{
    return pthread_mutex_trylock(&m_mutex) == 0;
}
