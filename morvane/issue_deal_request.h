// CIssueDealRequest: a deal (coupon) of a given type to be issued to a card.
#pragma once

#include "issue_deal_request_interface.h"
#include "serializible2xml.h"
#include "transaction_data.h"

namespace loyalty {

#define ISSUE_DEAL_REQUEST_PROPERTIES(P) P(Object<IIssuedDeal>, Deal, "Deal", nullptr)

// Its property set (the transaction part as the property "Transaction"),
// generic XML form over that set and script binding replace the
// transaction's. Clear and IQueryInfo are the transaction's: offline not
// allowed, operation type 3.
class CIssueDealRequest : public CTransactionData,
                          public ulmarsh::CInterfaceImpl<IIssueDealRequest>,
                          public ulmarsh::CSerializible2XmlImpl<CIssueDealRequest>,
                          public CPythonObjectImpl<IIssueDealRequest>
{
public:
    static constexpr const char* TypeId = "F2EDB483-A5C7-4e11-8FE3-FB36F352A0EA";

    explicit CIssueDealRequest(ulmarsh::ISysObject* node);

    // The configured "IssuedDeal" (not checked: Validate then throws -401),
    // then the transaction's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    // For IObject too: the factory clones an unnamed object by it.
    const char* GetClassId() override { return TypeId; }

    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_ACCESSORS(ISSUE_DEAL_REQUEST_PROPERTIES)

    // The deal's type (not empty), its start and end dates when given
    // ("dateTime"; the order of the two is not checked), then the
    // transaction. Throws CException -401 when no deal is held.
    const char* Validate(IValidator* validator) override;

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", ISSUE_DEAL_REQUEST_PROPERTIES)
};

}  // namespace loyalty
