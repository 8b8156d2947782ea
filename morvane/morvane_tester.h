// CMorvaneTester: the processing-centre client whose online operations a
// test harness can answer with a stub (IObjectStub) instead of the centre.
#pragma once

#include "morvane.h"
#include "morvane_stub_interface.h"

#include <cstddef>
#include <tuple>

namespace loyalty {

// The request and online operations go to the stub when one is attached
// and accepts the name their row of morvane_operations.def gives (nothing
// logged, validated or sent), else to the client object's own; so does
// BatchLoad, as "BatchLoad". The rest always reach the centre; AuthPoints,
// Refund and Reverse_1_9 reach the stub as "AuthPoints_V1", "Refund_V1" and
// "Reverse".
class CMorvaneTester : public CMorvane, public ulmarsh::CInterfaceImpl<ulmarsh::IObjectStub>
{
public:
    static constexpr const char* TypeId = "19EFA86F-1B74-4b23-AABB-FF3C0940F343";

    explicit CMorvaneTester(ulmarsh::ISysObject* node);

    // Not counted; read without a lock on every call.
    void SetStub(ulmarsh::IStub* stub) override;

#define MORVANE_REQUEST(version, name, parameters, arguments, stub) int name parameters override;
#define MORVANE_ONLINE(version, name, parameters, arguments, stub, response, title, requestDump, responseDump, build, \
                       call, answer, read, outcome)                                                                   \
    int name parameters override;
#include "morvane_operations.def"
    int BatchLoad(IQueryInfo** requests, int count) override;

private:
    // The stub's answer to name with the arguments when it accepts name,
    // else own().
    template <class Own, class... Args>
    int Routed(const char* name, Own own, const std::tuple<Args...>& arguments);
    // An operation whose row names no stub: own(), with no stub call to
    // compile for its arguments.
    template <class Own, class... Args>
    int Routed(std::nullptr_t, Own own, const std::tuple<Args...>&)
    {
        return own();
    }

    ulmarsh::IStub* m_stub;
};

}  // namespace loyalty
