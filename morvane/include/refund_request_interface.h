// IRefundRequest: the refund of (part of) an earlier authorised purchase.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The refunded operation (its identifier, terminal, location, partner) and
// the authorisation request's data, reached through the same stored values
// as IAuthRequest and ITransaction; the cheque pair comes before the payment
// pair here.
class IRefundRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IRefundRequest(1.8)";

    // The four refunded-operation fields emptied, then the authorisation
    // request's Clear.
    virtual void Clear() = 0;
    ULMARSH_PROPERTY_ABSTRACT(Text, OrigID)
    ULMARSH_PROPERTY_ABSTRACT(Text, OrigTerminal)
    ULMARSH_PROPERTY_ABSTRACT(Text, OrigLocation)
    ULMARSH_PROPERTY_ABSTRACT(Int64, OrigPartnerID)
    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ULMARSH_PROPERTY_ABSTRACT(Int64, Amount)
    ULMARSH_PROPERTY_ABSTRACT(Text, Currency)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Cheque)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Payment)
    ~IRefundRequest() override {}
};

}  // namespace loyalty
