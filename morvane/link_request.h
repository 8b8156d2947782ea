// CLinkRequest: the card link request, a transaction and the additional card
// to attach to its card.
#pragma once

#include "link_request_interface.h"
#include "second_card_request.h"

namespace loyalty {

#define LINK_REQUEST_PROPERTIES(P)       \
    P(Text, LinkID, "link_clientid", "") \
    P(Int, LinkIDType, "link_clientidtype", 0)

// Its property set (the transaction part as the property "Transaction") and
// script binding replace the transaction's.
class CLinkRequest : public CSecondCardRequest,
                     public ulmarsh::CInterfaceImpl<ILinkRequest>,
                     public CPythonObjectImpl<ILinkRequest>
{
public:
    static constexpr const char* TypeId = "3CA7E4CC-0A26-4579-A50A-3214CEC54B8C";

    explicit CLinkRequest(ulmarsh::ISysObject* node);

    const char* GetClassId() override { return TypeId; }

    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_ACCESSORS(LINK_REQUEST_PROPERTIES)
    void Clear() override { CSecondCardRequest::Clear(); }

protected:
    ulmarsh::CStrProperty& SecondCardID() override { return m_LinkID; }
    ulmarsh::CStdProperty<int>& SecondCardType() override { return m_LinkIDType; }

    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", LINK_REQUEST_PROPERTIES)
};

}  // namespace loyalty
