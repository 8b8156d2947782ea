#pragma once

#include <atomic>
#include <pthread.h>

#include "common/linux/Mutex.h"

namespace system_api {

// The function a CThread runs. It gets the context given to Start and the
// thread's stop flag, and should return soon after the flag becomes true.
// Its result is not read.
typedef int (*ThreadFunction)(void* context, const std::atomic<bool>& stop);

// One joinable POSIX thread at a time. Start and Stop are called from one
// controlling thread at a time; the destructor neither stops nor joins, so the
// owner stops the thread before destroying the object.
class CThread
{
public:
    // Stop timeout that only asks the thread to end and does not wait for it.
    static constexpr int NO_WAIT = -2;

    CThread();
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Runs function(context, stop flag) on a new thread.
    // Returns 0; -1 when a thread is still held (running, or ended and not yet
    // stopped); -2 when pthread_create failed (its code in GetLastError).
    int Start(ThreadFunction function, void* context);
    // Sets the stop flag and ends the thread's stop-aware sleep
    // (SleepUnlessStopped). With NO_WAIT returns at once and keeps the thread
    // held; any other timeout joins the thread without a time limit.
    // Returns 0, or -3 when pthread_join failed (its code in GetLastError).
    int Stop(int timeout);
    // True while a thread is held: from Start until Stop has joined it.
    bool IsRunning();
    // True when the held thread's function has returned but Stop has not yet
    // joined it.
    bool HasExited();
    // The held thread's handle, 0 when none.
    pthread_t GetThreadId();
    // Result of the last pthread_create or pthread_join.
    int GetLastError();

    static pthread_t GetCurrentThreadId();
    // Thread entry; the argument is the CThread.
    static void* ThreadProc(void* object);

private:
    void Run();

    pthread_t m_handle;
    pthread_attr_t m_attributes;
    void* m_context;
    ThreadFunction m_function;
    int m_lastError;
    std::atomic<bool> m_stop;
    // Set when the thread function returns; tells an ended thread apart from
    // a running one without asking the system about a handle it may reuse.
    std::atomic<bool> m_exited;
    CMutex m_mutex;
};

}  // namespace system_api
