// CReplaceRequest: the card replacement request, a transaction (the new
// card) and the old card whose account moves to it.
#pragma once

#include "replace_request_interface.h"
#include "second_card_request.h"

namespace loyalty {

#define REPLACE_REQUEST_PROPERTIES(P)        \
    P(Text, OldClientID, "old_clientid", "") \
    P(Int, OldClientIDType, "replace_clientidtype", 0)

// Its property set (the transaction part as the property "Transaction") and
// script binding replace the transaction's.
class CReplaceRequest : public CSecondCardRequest,
                        public ulmarsh::CInterfaceImpl<IReplaceRequest>,
                        public CPythonObjectImpl<IReplaceRequest>
{
public:
    static constexpr const char* TypeId = "6152C8DC-56F7-4616-90F8-0C4086E870CA";

    explicit CReplaceRequest(ulmarsh::ISysObject* node);

    const char* GetClassId() override { return TypeId; }

    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_ACCESSORS(REPLACE_REQUEST_PROPERTIES)
    void Clear() override { CSecondCardRequest::Clear(); }

protected:
    ulmarsh::CStrProperty& SecondCardID() override { return m_OldClientID; }
    ulmarsh::CStdProperty<int>& SecondCardType() override { return m_OldClientIDType; }

    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", REPLACE_REQUEST_PROPERTIES)
};

}  // namespace loyalty
