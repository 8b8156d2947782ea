// CInfoDealsResponse: the answer to a deals enquiry.
#pragma once

#include "auth_response_interface.h"
#include "info_deals_response_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Deals holds IDeal entries, DealTypes IDealType entries; Transaction is the
// request answered (a copy the core links).
#define INFO_DEALS_RESPONSE_PROPERTIES(P)                                  \
    P(Object<IAuthResponse>, AuthResp, "AuthResp", nullptr)                \
    P(Object<ulmarsh::IObjectCollection>, Deals, "Deals", nullptr)         \
    P(Object<ulmarsh::IObjectCollection>, DealTypes, "DealTypes", nullptr) \
    P(Object<ITransaction>, Transaction, "Transaction", nullptr)

// Its XML form is the generic one of the property list. No lock: one thread
// uses a response at a time.
class CInfoDealsResponse : public ulmarsh::CObjectEx,
                           public ulmarsh::CInterfaceImpl<IInfoDealsResponse>,
                           public ulmarsh::CInterfaceImpl<ITransactionLinker>,
                           public ulmarsh::CSerializible2XmlImpl<CInfoDealsResponse>,
                           public CPythonObjectImpl<IInfoDealsResponse>
{
public:
    static constexpr const char* TypeId = "1F5A02EA-BA38-49d1-ACE8-CA8CE0F46625";

    explicit CInfoDealsResponse(ulmarsh::ISysObject* node);

    // AuthResp, Deals and DealTypes (not checked), then the framework
    // object's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    // "loyalty::IAuthResponse(1.11)" is AuthResp's.
    ulmarsh::Interface* QueryAggregated(const char* id) override;

    ULMARSH_ACCESSORS(INFO_DEALS_RESPONSE_PROPERTIES)
    void Clear() override;

private:
    ULMARSH_PROPERTY_TABLE(INFO_DEALS_RESPONSE_PROPERTIES)
};

}  // namespace loyalty
