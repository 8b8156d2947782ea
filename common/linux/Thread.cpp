/*
 * Runs one function at a time on a POSIX thread. Start stores the function and its context and
 * creates the thread, Run picks them up there, and Stop raises the flag and joins. The mutex
 * guards the handle, function, context and last error; the two flags are atomic because the new
 * thread uses them without it.
 */
#include "common/linux/Thread.h"

#include "common/linux/ScopedLock.h"
#include "common/linux/threading.h"

namespace system_api {

CThread::CThread() : m_handle(0), m_context(nullptr), m_function(nullptr), m_lastError(0), m_stop(true), m_exited(false)
{
    pthread_attr_init(&m_attributes);
    pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_JOINABLE);
}

CThread::~CThread()
{
    pthread_attr_destroy(&m_attributes);
}

int CThread::Start(ThreadFunction function, void* context)
{
    CScopedLock lock(&m_mutex);
    if (IsRunning()) return -1;
    // Both flags are reset before pthread_create: a short function may end before that call
    // returns, and a later reset would wipe its m_exited.
    m_stop = false;
    m_exited = false;
    m_function = function;
    m_context = context;
    pthread_t handle = 0;
    m_lastError = pthread_create(&handle, &m_attributes, &CThread::ThreadProc, this);
    if (m_lastError != 0) {
        m_stop = true;
        return -2;
    }
    m_handle = handle;
    return 0;
}

int CThread::Stop(int timeout)
{
    if (!IsRunning()) return 0;
    pthread_t handle;
    {
        CScopedLock lock(&m_mutex);
        handle = m_handle;
    }
    m_stop = true;
    WakeStopAwareSleeps();
    if (timeout == NO_WAIT) return 0;

    // Joined with the mutex free, since Run locks it on the new thread: holding it here could
    // leave each waiting for the other.
    const int result = pthread_join(handle, nullptr);
    CScopedLock lock(&m_mutex);
    m_lastError = result;
    // A Start from another thread in the meantime keeps its new handle.
    if (m_handle == handle) m_handle = 0;
    return result != 0 ? -3 : 0;
}

bool CThread::IsRunning()
{
    CScopedLock lock(&m_mutex);
    return m_handle != 0;
}

bool CThread::HasExited()
{
    CScopedLock lock(&m_mutex);
    // IsRunning locks the mutex a second time on this thread, as it does within Start, so CMutex
    // has to allow nested locking.
    return IsRunning() && m_exited;
}

pthread_t CThread::GetThreadId()
{
    CScopedLock lock(&m_mutex);
    return m_handle;
}

int CThread::GetLastError()
{
    CScopedLock lock(&m_mutex);
    return m_lastError;
}

pthread_t CThread::GetCurrentThreadId()
{
    return pthread_self();
}

void* CThread::ThreadProc(void* object)
{
    CThread* thread = static_cast<CThread*>(object);
    thread->Run();
    thread->m_exited = true;
    return nullptr;
}

void CThread::Run()
{
    ThreadFunction function;
    void* context;
    {
        // Start still holds the mutex until the handle is stored.
        CScopedLock lock(&m_mutex);
        function = m_function;
        context = m_context;
    }
    if (function) function(context, m_stop);
}

}  // namespace system_api
