// CRefundAuthRequest: the refund request, an authorisation request that also
// names the refunded operation.
#pragma once

#include "auth_request.h"
#include "refund_request_interface.h"

namespace loyalty {

#define REFUND_REQUEST_PROPERTIES(P)          \
    P(Text, OrigID, "origid", "")             \
    P(Text, OrigTerminal, "origterminal", "") \
    P(Text, OrigLocation, "origlocation", "") \
    P(Int64, OrigPartnerID, "origpartnerid", 0)

// Answers everything an authorisation request answers; its property set
// (the authorisation request as the property "AuthRequest", then the
// refunded operation) and script binding replace the authorisation
// request's.
class CRefundAuthRequest : public CAuthRequest,
                           public ulmarsh::CInterfaceImpl<IRefundRequest>,
                           public CPythonObjectImpl<IRefundRequest>
{
public:
    static constexpr const char* TypeId = "4628B680-EAED-4bd5-9F1C-4140C0E0F621";

    explicit CRefundAuthRequest(ulmarsh::ISysObject* node);

    const char* GetClassId() override;

    ULMARSH_ACCESSORS(REFUND_REQUEST_PROPERTIES)
    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_PROPERTY_ACCESSORS(Int64, Amount)
    ULMARSH_PROPERTY_ACCESSORS(Text, Currency)
    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::IObjectCollection>, Cheque)
    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::IObjectCollection>, Payment)

    void Clear() override;
    // The attributes "origid", "origterminal", "origlocation",
    // "origpartnerid", then an "AuthRequest" element with the authorisation
    // request's form. 0, or -1 (logged).
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // Reads that form; "AuthRequest" must be there. A missing attribute
    // reads as "" or 0. 0, or -1 (logged).
    int LoadFromXml(ulmarsh::IXml* node) override;
    // The refunded operation's fields by the transaction's own rules, then
    // the authorisation request's checks.
    const char* Validate(IValidator* validator) override;
    // A refund may always wait.
    bool IsOfflineAllowed() override { return true; }
    int GetOperationType() override { return kRefund; }

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE(CAuthRequest, AuthRequest, "AuthRequest", REFUND_REQUEST_PROPERTIES)
};

}  // namespace loyalty
