// CDirectRequest: points credited or debited on a card without a purchase.
#pragma once

#include "direct_request_interface.h"
#include "serializible2xml.h"
#include "transaction_data.h"

namespace loyalty {

// Amount may be negative (a debit); PromoID 0 is no promotion.
#define DIRECT_REQUEST_PROPERTIES(P) \
    P(Int64, Amount, "Amount", 0)    \
    P(Int64, PromoID, "PromoID", 0)

// Its property set (the transaction part as the property "Transaction"),
// generic XML form over that set and script binding replace the
// transaction's. Clear and IQueryInfo are the transaction's: offline not
// allowed, operation type 3.
class CDirectRequest : public CTransactionData,
                       public ulmarsh::CInterfaceImpl<IDirectRequest>,
                       public ulmarsh::CSerializible2XmlImpl<CDirectRequest>,
                       public CPythonObjectImpl<IDirectRequest>
{
public:
    static constexpr const char* TypeId = "A1795635-4C6B-4b0e-9CC3-42A4D076AA25";

    explicit CDirectRequest(ulmarsh::ISysObject* node);

    // For IObject too: the factory clones an unnamed object by it.
    const char* GetClassId() override { return TypeId; }

    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_ACCESSORS(DIRECT_REQUEST_PROPERTIES)

    // "pnt_amount" on Amount, "promoid" on PromoID, then the transaction.
    const char* Validate(IValidator* validator) override;

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", DIRECT_REQUEST_PROPERTIES)
};

}  // namespace loyalty
