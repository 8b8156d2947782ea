// IObjectStub: a test double's hook for a stub in place of its real peers.
#pragma once

#include "interface.h"

namespace ulmarsh {

// The stub a test double consults; its operations are the stubbed object's
// own (for the processing-centre client: morvane_stub_interface.h).
class IStub;

// Gives an object a stub to consult in place of its real peers (test doubles).
class IObjectStub : public Interface
{
public:
    static constexpr const char* IID = "IObjectStub";

    // Keeps stub without taking a reference (it is no ulmarsh::Interface);
    // the caller keeps it alive for as long as the object may use it. NULL
    // detaches it.
    virtual void SetStub(IStub* stub) = 0;
    ~IObjectStub() override {}
};

}  // namespace ulmarsh
