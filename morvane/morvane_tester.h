// CMorvaneTester: the processing-centre client whose online operations a
// test harness can answer with a stub (IObjectStub) instead of the centre.
#pragma once

#include "morvane.h"
#include "morvane_stub_interface.h"

namespace loyalty {

// Each overridden operation goes to the stub when one is attached and
// accepts the operation's name (nothing logged, validated or sent), else to
// the client object's own. SetCardholder, GetAuthToken and the rest always
// reach the centre; AuthPoints, Refund and Reverse_1_9 reach the stub as
// "AuthPoints_V1", "Refund_V1" and "Reverse". UnInit reaches the stub too,
// as "UnInit" without arguments, so that a test can make it fail.
class CMorvaneTester : public CMorvane, public ulmarsh::CInterfaceImpl<ulmarsh::IObjectStub>
{
public:
    static constexpr const char* TypeId = "19EFA86F-1B74-4b23-AABB-FF3C0940F343";

    explicit CMorvaneTester(ulmarsh::ISysObject* node);

    // Not counted; read without a lock on every call.
    void SetStub(ulmarsh::IStub* stub) override;

    int Echo() override;
    int GetInfo(const char* clientId, int clientIdType, IAuthResponse* response) override;
    int GetInfo(ulmarsh::Interface* request, IAuthResponse* response) override;
    int GetInfo_V1(IInfoRequest* request, IAuthResponse* response) override;
    int AuthPoints_V1(IAuthRequest* request, IAuthResponse* response, int flags) override;
    int Activate(IAuthRequest* request, IAuthResponse* response) override;
    int AuthGift(IAuthRequest* request, IAuthResponse* response) override;
    int LinkCard(ILinkRequest* request, IAuthResponse* response) override;
    int ReplaceCard(IReplaceRequest* request, IAuthResponse* response) override;
    int Reverse(ulmarsh::Interface* request, int flags) override;
    int Refund_V1(IRefundRequest* request, IRefundResponse* response, int flags) override;
    int GetInfoDeals(const char* clientId, int clientIdType, IInfoDealsResponse* response) override;
    int GetInfoDeals(ulmarsh::Interface* request, IInfoDealsResponse* response) override;
    int AuthDeals(IAuthDealsRequest* request, IAuthResponse* response) override;
    int DirectPoints(IDirectRequest* request, IAuthResponse* response) override;
    int IssueDeal(IIssueDealRequest* request, IIssueDealResponse* response) override;
    int BatchLoad(IQueryInfo** requests, int count) override;
    int UnInit() override;

private:
    // The stub's answer when it accepts name, else own().
    template <class Own, class... Args>
    int Routed(const char* name, Own own, Args... args);

    ulmarsh::IStub* m_stub;
};

}  // namespace loyalty
