// CSigpipeGuard: no SIGPIPE from the client's sockets reaches the host.
#pragma once

#include <signal.h>

namespace loyalty {

// While it lives, SIGPIPE is blocked on the calling thread, so a write to a
// peer that has gone (TLS writes use plain write()) fails with EPIPE instead
// of killing the host. On leaving, one SIGPIPE raised meanwhile for this
// thread is discarded and the thread's mask is restored; the process's
// handlers are never touched, and a SIGPIPE pending before stays pending.
class CSigpipeGuard
{
public:
    CSigpipeGuard();
    ~CSigpipeGuard();
    CSigpipeGuard(const CSigpipeGuard&) = delete;
    CSigpipeGuard& operator=(const CSigpipeGuard&) = delete;

private:
    sigset_t m_saved;
    bool m_pendingBefore;
};

}  // namespace loyalty
