// IOperLock: the row lock a stored operation carries. The core's own
// interface between its store and its stored operations: it names the lock
// holder, an implementation class, so it stays out of the published headers.
#pragma once

#include "interface.h"
#include "lock_holder.h"

class IOperLock : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "IOperLock";

    // Replaces the operation's holder by a copy of holder: the old lock
    // reference is dropped, a new one taken.
    virtual void SetLockID(const loyalty::CLockHolder& holder) = 0;
    // The operation's holder (id 0 when it holds no lock).
    virtual const loyalty::CLockHolder& GetLockID() = 0;
    ~IOperLock() override {}
};
