// CRefundAuthResponse: the refund's answer, an authorisation response that
// also lists the payment means and amounts given back.
#pragma once

#include "auth_response.h"
#include "refund_response_interface.h"

namespace loyalty {

// Payment holds IPaymentItem entries.
#define REFUND_RESPONSE_PROPERTIES(P) P(Object<ulmarsh::IObjectCollection>, Payment, "Payment", nullptr)

// Answers everything an authorisation response answers; its property set
// (the payments, then the authorisation response as the property
// "AuthResp") and script binding replace the authorisation response's.
class CRefundAuthResponse : public CAuthResponse,
                            public ulmarsh::CInterfaceImpl<IRefundResponse>,
                            public CPythonObjectImpl<IRefundResponse>
{
public:
    static constexpr const char* TypeId = "6DD030C0-4EAA-42a8-8AC1-80208F3C96AF";

    explicit CRefundAuthResponse(ulmarsh::ISysObject* node);

    // The payment list (not checked), then the authorisation response's
    // OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    const char* GetClassId() override;

    ULMARSH_ACCESSORS(REFUND_RESPONSE_PROPERTIES)
    ULMARSH_PROPERTY_ACCESSORS(Int64, TransactionID)
    ULMARSH_PROPERTY_ACCESSORS(Text, ChequeMessage)
    ULMARSH_PROPERTY_ACCESSORS(Text, OperatorMessage)
    ULMARSH_PROPERTY_ACCESSORS(Object<ITransaction>, Transaction)
    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::IObjectCollection>, CardInfo)
    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::IObjectCollection>, FmtCardInfo)
    ulmarsh::IObjectCollection* GetExtensions() override { return CAuthResponse::GetExtensions(); }
    void SetExtensions(ulmarsh::IObjectCollection* extensions) override { CAuthResponse::SetExtensions(extensions); }

    // A "PayMeans" element with an "item" ("means", "amount") per payment,
    // then an "AuthResponse" element with the authorisation response's form.
    // 0, or -1 (logged).
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // Reads that form into a new payment list; "AuthResponse" must be there.
    // 0, or -1 (logged).
    int LoadFromXml(ulmarsh::IXml* node) override;

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE_BASE_LAST(CAuthResponse, AuthResp, "AuthResp", REFUND_RESPONSE_PROPERTIES)
};

}  // namespace loyalty
