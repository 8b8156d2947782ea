// CRealtimeMorvane: the processing-centre client that the core drives for
// cash-register requests, configured as "Morvane".
#pragma once

#include "proxy_owner.h"

namespace loyalty {

// Requests from several threads are strictly serialised; each stamps the
// activity, cuts a background check holding the line and updates the
// online state. The requests are the client's operations that ask the
// centre (the request, forward and online rows of morvane_operations.def)
// and BatchLoad; everything else is the client object's, unwrapped.
class CRealtimeMorvane : public CProxyOwner
{
public:
    static constexpr const char* TypeId = "28BF73DB-9620-474e-B220-02DB89AC877C";

    explicit CRealtimeMorvane(ulmarsh::ISysObject* node) : CProxyOwner(node) {}

#define MORVANE_REQUEST(version, name, parameters, arguments, stub) int name parameters override;
#define MORVANE_FORWARD(version, name, parameters, arguments, target, targetArguments) int name parameters override;
#define MORVANE_ONLINE(version, name, parameters, arguments, stub, response, title, requestDump, responseDump, build, \
                       call, answer, read, outcome)                                                                   \
    int name parameters override;
#include "morvane_operations.def"
    int BatchLoad(IQueryInfo** requests, int count) override;

    // The light echo run like a request, also while offline: it is how the
    // caller finds the centre again.
    int LiteEcho() override;
    // -1: the object switches its connections itself.
    int DisableConnections() override;
    int EnableConnections() override;

private:
    // -581 at once while offline under connect control: nothing is stamped,
    // locked, sent or logged. Else operation() as Guarded runs it.
    template <class Operation>
    int Request(Operation operation);
};

}  // namespace loyalty
