// IStub of the processing-centre client's test double: answers the client's
// online operations in place of the centre.
#pragma once

#include "auth_deals_request_interface.h"
#include "auth_request_interface.h"
#include "auth_response_interface.h"
#include "direct_request_interface.h"
#include "info_deals_response_interface.h"
#include "info_request_interface.h"
#include "issue_deal_request_interface.h"
#include "issue_deal_response_interface.h"
#include "link_request_interface.h"
#include "morvane_operation_types.h"
#include "object_stub_interface.h"
#include "refund_request_interface.h"
#include "refund_response_interface.h"
#include "replace_request_interface.h"

namespace ulmarsh {

// No ulmarsh::Interface base and no reference count: the harness owns it.
// Call receives the operation's name and its own arguments; the three forms
// of GetInfo share the name "GetInfo" and the two of GetInfoDeals
// "GetInfoDeals", told apart by their argument types. Each Call answers -1
// unless a stub overrides it; its result is the operation's result, and it
// may fill the caller's response objects.
class IStub
{
public:
    // Whether the stub answers operationName.
    virtual bool Accepts(const char* operationName) = 0;

    virtual int Call(const char* /*name*/) { return -1; }
    virtual int Call(const char* /*name*/, const char* /*clientId*/, int /*clientIdType*/,
                     loyalty::IAuthResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, Interface* /*request*/, loyalty::IAuthResponse* /*response*/) { return -1; }
    virtual int Call(const char* /*name*/, loyalty::IInfoRequest* /*request*/, loyalty::IAuthResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::IAuthRequest* /*request*/, loyalty::IAuthResponse* /*response*/,
                     int /*flags*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::IAuthRequest* /*request*/, loyalty::IAuthResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::ILinkRequest* /*request*/, loyalty::IAuthResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::IReplaceRequest* /*request*/, loyalty::IAuthResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, Interface* /*request*/, int /*flags*/) { return -1; }
    virtual int Call(const char* /*name*/, loyalty::IRefundRequest* /*request*/, loyalty::IRefundResponse* /*response*/,
                     int /*flags*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, const char* /*clientId*/, int /*clientIdType*/,
                     loyalty::IInfoDealsResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, Interface* /*request*/, loyalty::IInfoDealsResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::IAuthDealsRequest* /*request*/,
                     loyalty::IAuthResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::IDirectRequest* /*request*/, loyalty::IAuthResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::IIssueDealRequest* /*request*/,
                     loyalty::IIssueDealResponse* /*response*/)
    {
        return -1;
    }
    virtual int Call(const char* /*name*/, loyalty::IQueryInfo** /*requests*/, int /*count*/) { return -1; }

protected:
    ~IStub() {}
};

}  // namespace ulmarsh
