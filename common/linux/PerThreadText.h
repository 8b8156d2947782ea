#pragma once

#include <pthread.h>

#include <map>
#include <string>

// Siblings by bare name: installed, these headers lie under the host's
// include directory, not at its top.
#include "Mutex.h"
#include "ScopedLock.h"

// Texts handed out by pointer from an object several threads call: each
// thread gets its own copy, valid until that thread's next Keep on the same
// holder, so another thread's call cannot change or free what it reads.
class CPerThreadText
{
public:
    const char* Keep(std::string text)
    {
        CScopedLock lock(&m_mutex);
        std::string& copy = m_copies[pthread_self()];
        copy = std::move(text);
        return copy.c_str();
    }

private:
    CMutex m_mutex;
    std::map<pthread_t, std::string> m_copies;
};
