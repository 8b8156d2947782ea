// A guard against a call that never returns: while it lives, a thread waits
// for it, and ends the test program with a message when the limit passes.
// The limit is generous; it tells a hang from slowness, it times nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class CWatchdog
{
public:
    explicit CWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(120))
        : m_what(std::move(what)), m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              m_waiting = true;
              m_done.notify_one();
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  std::fprintf(stderr, "watchdog: %s still running after %lld s\n", m_what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {
        // Back only once the thread waits: a test that forks next must not
        // fork while the new thread is still being set up (the child could
        // inherit the allocator's lock held, and hang on it).
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_waiting; });
    }
    ~CWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_waiting = false;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace test_support
