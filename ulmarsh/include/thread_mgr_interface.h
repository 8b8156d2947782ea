// IThreadMgr: the factory's registry of threads.
#pragma once

#include <cstdint>

#include "interface.h"

namespace ulmarsh {

// Thread identifiers are pthread_t values, 64 bits wide.
typedef std::uint64_t ThreadId;

// The record of one registered thread (no identifier: reached only through
// LockThreadInfo).
class IThread
{
public:
    // Returns the counter as it was, then adds one.
    virtual int IncrementCounter() = 0;
    // Subtracts one and returns the new counter.
    virtual int DecrementCounter() = 0;

protected:
    ~IThread() {}
};

class IThreadMgr : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IThreadMgr";

    // 0, or a negative code.
    virtual int RegisterThread(ThreadId thread) = 0;
    virtual int UnregisterThread(ThreadId thread) = 0;
    // Locks the registry and returns the calling thread's record (NULL when
    // the thread is not registered); the registry stays locked until
    // UnlockThreadInfo in either case.
    virtual IThread* LockThreadInfo() = 0;
    virtual void UnlockThreadInfo() = 0;
    ~IThreadMgr() override {}
};

}  // namespace ulmarsh
