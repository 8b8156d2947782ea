#pragma once
// The record of one thread registered with the factory: a counter its users
// keep while they hold the thread registry (LockThreadInfo).
#include "thread_mgr_interface.h"

namespace ulmarsh {

class CThreadInfo : public IThread
{
public:
    // The counter before the increment.
    int IncrementCounter() override { return counter++; }
    // The counter after the decrement.
    int DecrementCounter() override { return --counter; }

private:
    int counter = 0;
};

}  // namespace ulmarsh
