// CAuthDealsRequest: the coupon redemption request, the transaction data and
// the deals to redeem.
#pragma once

#include "auth_deals_request_interface.h"
#include "serializible2xml.h"
#include "transaction_data.h"

namespace loyalty {

// Deals holds IDeal entries.
#define AUTH_DEALS_REQUEST_PROPERTIES(P) P(Object<ulmarsh::IObjectCollection>, Deals, "Deals", nullptr)

// Its property set (the transaction part as the property "Transaction", then
// Deals), its generic XML form over that set and its script binding replace
// the transaction's. IQueryInfo is the transaction's: offline not allowed,
// operation type 3.
class CAuthDealsRequest : public CTransactionData,
                          public ulmarsh::CInterfaceImpl<IAuthDealsRequest_1_10>,
                          public ulmarsh::CInterfaceImpl<IAuthDealsRequest_1_8>,
                          public ulmarsh::CInterfaceImpl<IAuthDealsRequest>,
                          public ulmarsh::CSerializible2XmlImpl<CAuthDealsRequest>,
                          public CPythonObjectImpl<IAuthDealsRequest>
{
public:
    static constexpr const char* TypeId = "3ABFBFD3-51C0-4b24-8417-92B8E49A2164";

    explicit CAuthDealsRequest(ulmarsh::ISysObject* node);

    // The deals collection (a failure is not reported: Validate then throws
    // -401), then the transaction's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    // For IObject too: the factory clones an unnamed object by it.
    const char* GetClassId() override { return TypeId; }

    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_ACCESSORS(AUTH_DEALS_REQUEST_PROPERTIES)

    // At least one deal, each an IDeal whose identifier passes "dealid", then
    // the transaction.
    const char* Validate(IValidator* validator) override;

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", AUTH_DEALS_REQUEST_PROPERTIES)
};

}  // namespace loyalty
