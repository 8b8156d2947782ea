// CProxyLockGuard: holds an IProxyLock for one scope.
#pragma once

#include "proxy_lock.h"

namespace loyalty {

class CProxyLockGuard
{
public:
    // Keeps the object alive (GetProxy) while it holds the lock.
    CProxyLockGuard(IProxyLock& lock, bool hard) : m_lock(lock), m_hard(hard), m_proxy(m_lock.GetProxy())
    {
        m_lock.Lock(m_hard);
    }
    // Unlocks, then lets the reference go; also when an exception passes.
    ~CProxyLockGuard() { m_lock.Unlock(m_hard); }
    CProxyLockGuard(const CProxyLockGuard&) = delete;
    CProxyLockGuard& operator=(const CProxyLockGuard&) = delete;

private:
    IProxyLock& m_lock;
    bool m_hard;
    ulmarsh::SI<IMorvane> m_proxy;  // destroyed after the destructor's body
};

}  // namespace loyalty
