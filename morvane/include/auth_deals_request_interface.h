// IAuthDealsRequest in its three versions: the redemption of a card's
// coupons (deals).
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The operations of version 1.8, in slot order: the transaction's client
// identifier and the deals to redeem (IDeal entries). The other transaction
// data are reached through ITransaction.
#define LOYALTY_AUTH_DEALS_REQUEST_1_8_OPERATIONS \
    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)     \
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)  \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Deals)

// Versions 1.10 and 1.11 add the transaction's extensions.
#define LOYALTY_AUTH_DEALS_REQUEST_OPERATIONS \
    LOYALTY_AUTH_DEALS_REQUEST_1_8_OPERATIONS \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)

class IAuthDealsRequest_1_8 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthDealsRequest(1.8)";
    LOYALTY_AUTH_DEALS_REQUEST_1_8_OPERATIONS
    ~IAuthDealsRequest_1_8() override {}
};

class IAuthDealsRequest_1_10 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthDealsRequest(1.10)";
    LOYALTY_AUTH_DEALS_REQUEST_OPERATIONS
    ~IAuthDealsRequest_1_10() override {}
};

class IAuthDealsRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthDealsRequest(1.11)";
    LOYALTY_AUTH_DEALS_REQUEST_OPERATIONS
    ~IAuthDealsRequest() override {}
};

}  // namespace loyalty
