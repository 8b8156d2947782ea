#include "realtime_proxy.h"

#include "common/result_codes.h"

namespace loyalty {

template <class Operation>
int CRealtimeMorvane::Request(Operation operation)
{
    if (!IsOnline()) return kErrNoLink;
    return Guarded(operation);
}

// The client object's operation of the same name, called past this class's
// override.
#define REALTIME_OPERATION(name, parameters, arguments)           \
    int CRealtimeMorvane::name parameters                         \
    {                                                             \
        return Request([&] { return CMorvane::name arguments; }); \
    }
#include "realtime_operations.def"
#undef REALTIME_OPERATION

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
