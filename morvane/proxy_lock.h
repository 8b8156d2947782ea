// IProxyLock: the real-time client's two-level lock, as its guard takes it.
#pragma once

#include "morvane_interface.h"
#include "smart_interface.h"

namespace loyalty {

// No identifier and no Interface base: used only inside the object.
class IProxyLock
{
public:
    // The object's "loyalty::IMorvane(1.11)" with a reference, which keeps
    // the object alive while a guard holds it.
    virtual ulmarsh::SI<IMorvane> GetProxy() = 0;
    // hard: a cash-register request (hard, then soft; a background check
    // holding soft is cut). Not hard: the background check (soft only).
    virtual void Lock(bool hard) = 0;
    // Releases what Lock(hard) took.
    virtual void Unlock(bool hard) = 0;

protected:
    ~IProxyLock() = default;
};

}  // namespace loyalty
