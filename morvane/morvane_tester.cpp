#include "morvane_tester.h"

namespace loyalty {

CMorvaneTester::CMorvaneTester(ulmarsh::ISysObject* node)
    : CMorvane(node), ulmarsh::CInterfaceImpl<ulmarsh::IObjectStub>(node), m_stub(nullptr)
{
}

void CMorvaneTester::SetStub(ulmarsh::IStub* stub)
{
    m_stub = stub;
}

template <class Own, class... Args>
int CMorvaneTester::Routed(const char* name, Own own, Args... args)
{
    if (m_stub != nullptr && m_stub->Accepts(name)) return m_stub->Call(name, args...);
    return own();
}

int CMorvaneTester::Echo()
{
    return Routed("Echo", [&] { return CMorvane::Echo(); });
}

int CMorvaneTester::GetInfo(const char* clientId, int clientIdType, IAuthResponse* response)
{
    return Routed(
        "GetInfo", [&] { return CMorvane::GetInfo(clientId, clientIdType, response); }, clientId, clientIdType,
        response);
}

int CMorvaneTester::GetInfo(ulmarsh::Interface* request, IAuthResponse* response)
{
    return Routed(
        "GetInfo", [&] { return CMorvane::GetInfo(request, response); }, request, response);
}

int CMorvaneTester::GetInfo_V1(IInfoRequest* request, IAuthResponse* response)
{
    return Routed(
        "GetInfo", [&] { return CMorvane::GetInfo_V1(request, response); }, request, response);
}

int CMorvaneTester::AuthPoints_V1(IAuthRequest* request, IAuthResponse* response, int flags)
{
    return Routed(
        "AuthPoints_V1", [&] { return CMorvane::AuthPoints_V1(request, response, flags); }, request, response, flags);
}

int CMorvaneTester::Activate(IAuthRequest* request, IAuthResponse* response)
{
    return Routed(
        "Activate", [&] { return CMorvane::Activate(request, response); }, request, response);
}

int CMorvaneTester::AuthGift(IAuthRequest* request, IAuthResponse* response)
{
    return Routed(
        "AuthGift", [&] { return CMorvane::AuthGift(request, response); }, request, response);
}

int CMorvaneTester::LinkCard(ILinkRequest* request, IAuthResponse* response)
{
    return Routed(
        "LinkCard", [&] { return CMorvane::LinkCard(request, response); }, request, response);
}

int CMorvaneTester::ReplaceCard(IReplaceRequest* request, IAuthResponse* response)
{
    return Routed(
        "ReplaceCard", [&] { return CMorvane::ReplaceCard(request, response); }, request, response);
}

int CMorvaneTester::Reverse(ulmarsh::Interface* request, int flags)
{
    return Routed(
        "Reverse", [&] { return CMorvane::Reverse(request, flags); }, request, flags);
}

int CMorvaneTester::Refund_V1(IRefundRequest* request, IRefundResponse* response, int flags)
{
    return Routed(
        "Refund_V1", [&] { return CMorvane::Refund_V1(request, response, flags); }, request, response, flags);
}

int CMorvaneTester::GetInfoDeals(const char* clientId, int clientIdType, IInfoDealsResponse* response)
{
    return Routed(
        "GetInfoDeals", [&] { return CMorvane::GetInfoDeals(clientId, clientIdType, response); }, clientId,
        clientIdType, response);
}

int CMorvaneTester::GetInfoDeals(ulmarsh::Interface* request, IInfoDealsResponse* response)
{
    return Routed(
        "GetInfoDeals", [&] { return CMorvane::GetInfoDeals(request, response); }, request, response);
}

int CMorvaneTester::AuthDeals(IAuthDealsRequest* request, IAuthResponse* response)
{
    return Routed(
        "AuthDeals", [&] { return CMorvane::AuthDeals(request, response); }, request, response);
}

int CMorvaneTester::DirectPoints(IDirectRequest* request, IAuthResponse* response)
{
    return Routed(
        "DirectPoints", [&] { return CMorvane::DirectPoints(request, response); }, request, response);
}

int CMorvaneTester::IssueDeal(IIssueDealRequest* request, IIssueDealResponse* response)
{
    return Routed(
        "IssueDeal", [&] { return CMorvane::IssueDeal(request, response); }, request, response);
}

int CMorvaneTester::BatchLoad(IQueryInfo** requests, int count)
{
    return Routed(
        "BatchLoad", [&] { return CMorvane::BatchLoad(requests, count); }, requests, count);
}

int CMorvaneTester::UnInit()
{
    return Routed("UnInit", [&] { return CMorvane::UnInit(); });
}

}  // namespace loyalty
