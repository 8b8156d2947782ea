// IDirectRequest: points credited or debited on a card without a purchase.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The transaction's client identifier and extensions, the points amount
// (negative debits) and the promotion it is given under (0: none).
class IDirectRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IDirectRequest(1.8)";

    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Int64, Amount)
    ULMARSH_PROPERTY_ABSTRACT(Int64, PromoID)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ~IDirectRequest() override {}
};

}  // namespace loyalty
