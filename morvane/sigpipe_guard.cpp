/*
 * Masks SIGPIPE for the calling thread between construction and destruction, and uses a snapshot
 * of the pending state to decide whether cleanup may consume one.
 */
#include "sigpipe_guard.h"

#include <pthread.h>

#include <ctime>

namespace loyalty {

namespace {

bool SigpipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

CSigpipeGuard::CSigpipeGuard()
{
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &m_saved);
    m_pendingBefore = SigpipePending();
}

CSigpipeGuard::~CSigpipeGuard()
{
    if (!m_pendingBefore && SigpipePending()) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The zero timeout makes this a poll; SIGPIPE must still be blocked here, so unmasking
        // comes last.
        const timespec now = {0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
}

}  // namespace loyalty
