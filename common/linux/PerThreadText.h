#pragma once

#include <pthread.h>

#include <map>
#include <mutex>
#include <string>

// Texts handed out by pointer from an object several threads call: each
// thread gets its own copy, valid until that thread's next Keep on the same
// holder, so another thread's call cannot change or free what it reads.
class CPerThreadText
{
public:
    const char* Keep(std::string text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string& copy = m_copies[pthread_self()];
        copy = std::move(text);
        return copy.c_str();
    }

private:
    // Made with every object: a plain mutex costs nothing to make.
    std::mutex m_mutex;
    std::map<pthread_t, std::string> m_copies;
};
