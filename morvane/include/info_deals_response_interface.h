// IInfoDealsResponse: the answer to a deals enquiry.
#pragma once

#include "auth_response_interface.h"
#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The centre's authorisation-style answer, the deals held on the card (IDeal
// entries) and the deal types that can be offered (IDealType entries), all
// returned without a reference. The object also answers
// "loyalty::IAuthResponse(1.11)" with its AuthResp child.
class IInfoDealsResponse : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IInfoDealsResponse(1.8)";

    ULMARSH_PROPERTY_ABSTRACT(Object<IAuthResponse>, AuthResp)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Deals)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, DealTypes)
    // Empties the deal and deal-type lists; AuthResp and the linked
    // transaction stay. Throws CException -401 when a list is missing.
    virtual void Clear() = 0;
    ~IInfoDealsResponse() override {}
};

}  // namespace loyalty
