#include "realtime_proxy.h"

#include "common/result_codes.h"

namespace loyalty {

template <class Operation>
int CRealtimeMorvane::Request(Operation operation)
{
    if (!IsOnline()) return kErrNoLink;
    return Guarded(operation);
}

// Each request runs the client object's operation of the same name, called
// past this class's override. AuthPoints, Refund and Reverse_1_9 forward to
// AuthPoints_V1, Refund_V1 and Reverse through the interface, so a call of
// theirs runs as two nested requests.
#define REALTIME_REQUEST(name, parameters, arguments)             \
    int CRealtimeMorvane::name parameters                         \
    {                                                             \
        return Request([&] { return CMorvane::name arguments; }); \
    }
#define MORVANE_REQUEST(version, name, parameters, arguments, stub) REALTIME_REQUEST(name, parameters, arguments)
#define MORVANE_FORWARD(version, name, parameters, arguments, target, targetArguments) \
    REALTIME_REQUEST(name, parameters, arguments)
#define MORVANE_ONLINE(version, name, parameters, arguments, stub, response, title, requestDump, responseDump, build, \
                       call, answer, read, outcome)                                                                   \
    REALTIME_REQUEST(name, parameters, arguments)
#include "morvane_operations.def"
#undef REALTIME_REQUEST

int CRealtimeMorvane::BatchLoad(IQueryInfo** requests, int count)
{
    return Request([&] { return CMorvane::BatchLoad(requests, count); });
}

int CRealtimeMorvane::LiteEcho()
{
    return Guarded([this] { return CProxyOwner::LiteEcho(); });
}

int CRealtimeMorvane::DisableConnections()
{
    return -1;
}

int CRealtimeMorvane::EnableConnections()
{
    return -1;
}

}  // namespace loyalty
