// IPushError: saving and restoring an object's last error.
#pragma once

#include "interface.h"

namespace ulmarsh {

// Saves and restores an object's last error (code and text) on a stack.
class IPushError : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IPushError";

    // Pushes the current last error; the last error itself stays.
    virtual void PushError() = 0;
    // Restores the last error from the top of the stack and removes that
    // entry; does nothing when the stack is empty.
    virtual void PopError() = 0;
    ~IPushError() override {}
};

}  // namespace ulmarsh
