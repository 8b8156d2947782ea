// IObjectStub: a test double's hook for a stub in place of its real peers.
#pragma once

#include "interface.h"

namespace ulmarsh {

// Gives an object a stub to consult in place of its real peers (test doubles).
class IObjectStub : public Interface {
public:
    static constexpr const char* IID = "IObjectStub";

    // Keeps stub without taking a reference; the caller keeps it alive for as
    // long as the object may use it.
    virtual void SetStub(Interface* stub) = 0;
    ~IObjectStub() override {}
};

}  // namespace ulmarsh
