/*
 * Answers each request and online operation from an attached stub or from CMorvane's own code,
 * choosing afresh on every call. The macros turn the rows of morvane_operations.def into overrides
 * that pass through Routed, and BatchLoad, written out by hand, takes the same path. The stub
 * pointer is the only state added to the client.
 */
#include "morvane_tester.h"

namespace loyalty {

CMorvaneTester::CMorvaneTester(ulmarsh::ISysObject* node)
    : CMorvane(node), ulmarsh::CInterfaceImpl<ulmarsh::IObjectStub>(node), m_stub(nullptr)
{
}

void CMorvaneTester::SetStub(ulmarsh::IStub* stub)
{
    // NULL detaches the stub: later calls then run the client's own operation.
    m_stub = stub;
}

template <class Own, class... Args>
int CMorvaneTester::Routed(const char* name, Own own, const std::tuple<Args...>& arguments)
{
    if (m_stub == nullptr || !m_stub->Accepts(name)) return own();
    // The tuple copies pointers, not what they point to, so the stub works on the caller's own
    // request and response objects.
    return std::apply([&](Args... args) { return m_stub->Call(name, args...); }, arguments);
}

// Each request and online row of morvane_operations.def, routed under the
// stub name of its row.
#define TESTER_ROUTE(name, parameters, arguments, stub)                                 \
    int CMorvaneTester::name parameters                                                 \
    {                                                                                   \
        return Routed(                                                                  \
            stub, [&] { return CMorvane::name arguments; }, std::make_tuple arguments); \
    }
#define MORVANE_REQUEST(version, name, parameters, arguments, stub) TESTER_ROUTE(name, parameters, arguments, stub)
#define MORVANE_ONLINE(version, name, parameters, arguments, stub, response, title, requestDump, responseDump, build, \
                       call, answer, read, outcome)                                                                   \
    TESTER_ROUTE(name, parameters, arguments, stub)
#include "morvane_operations.def"
#undef TESTER_ROUTE

int CMorvaneTester::BatchLoad(IQueryInfo** requests, int count)
{
    // The call is qualified with CMorvane:: because a plain BatchLoad would dispatch back to this
    // override and recurse without end.
    return Routed(
        "BatchLoad", [&] { return CMorvane::BatchLoad(requests, count); }, std::make_tuple(requests, count));
}

}  // namespace loyalty
