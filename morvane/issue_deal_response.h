// CIssueDealResponse: the answer to a deal issue request, with the issued
// deal.
#pragma once

#include "interface_impl.h"
#include "issue_deal_response_interface.h"
#include "object_ex.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

// Deal is filled when the centre's answer is read.
#define ISSUE_DEAL_RESPONSE_PROPERTIES(P)                   \
    P(Object<IAuthResponse>, AuthResp, "AuthResp", nullptr) \
    P(Object<IDeal>, Deal, "Deal", nullptr)

// Its XML form is the generic one of the property list. No lock: one thread
// uses a response at a time.
class CIssueDealResponse : public ulmarsh::CObjectEx,
                           public ulmarsh::CInterfaceImpl<IIssueDealResponse>,
                           public ulmarsh::CSerializible2XmlImpl<CIssueDealResponse>,
                           public CPythonObjectImpl<IIssueDealResponse>
{
public:
    static constexpr const char* TypeId = "60EDC962-C047-4798-B33C-242E4CBEE012";

    explicit CIssueDealResponse(ulmarsh::ISysObject* node);

    // AuthResp (not checked), then the framework object's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    // "loyalty::IAuthResponse(1.11)" is AuthResp's.
    ulmarsh::Interface* QueryAggregated(const char* id) override;

    ULMARSH_ACCESSORS(ISSUE_DEAL_RESPONSE_PROPERTIES)
    void Clear() override {}

private:
    ULMARSH_PROPERTY_TABLE(ISSUE_DEAL_RESPONSE_PROPERTIES)
};

}  // namespace loyalty
