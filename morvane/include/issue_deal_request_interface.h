// IIssueDealRequest: a deal (coupon) of a given type to be issued to a card.
#pragma once

#include "issued_deal_interface.h"
#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The transaction's client identifier and extensions, and the deal to issue
// (its type and validity dates), returned without a reference.
class IIssueDealRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IIssueDealRequest(1.8)";

    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Object<IIssuedDeal>, Deal)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ~IIssueDealRequest() override {}
};

}  // namespace loyalty
