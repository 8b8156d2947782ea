#include "common/linux/Mutex.h"

// Recursive from its initialiser, without a set of attributes made and
// dropped: every framework object has one or two.
CMutex::CMutex() : m_mutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}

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
