// IAuthRequest: the authorisation request, to accrue points for a purchase or
// pay part of it with points.
#pragma once

#include "authentication_interface.h"
#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The transaction's client identifier and extensions, and the purchase: its
// total, currency, payment items (IPaymentItem), cheque items (IChequeItem)
// and the authentication data of a purchase confirmed with a token.
class IAuthRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthRequest(1.11)";

    // Amount 0, Currency "" (not "643"), payment and cheque lists and the
    // authentication texts emptied, then the transaction's Clear. Throws
    // CException -401 when a list or the authentication object is missing.
    virtual void Clear() = 0;
    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ULMARSH_PROPERTY_ABSTRACT(Int64, Amount)
    // A three-digit numeric currency code; a new request holds "643".
    ULMARSH_PROPERTY_ABSTRACT(Text, Currency)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Payment)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Cheque)
    ULMARSH_PROPERTY_ABSTRACT(Object<IAuthentication>, Authentication)
    ~IAuthRequest() override {}
};

}  // namespace loyalty
