// IIssueDealResponse: the answer to a deal issue request.
#pragma once

#include "auth_response_interface.h"
#include "deal_interface.h"
#include "property_table.h"

namespace loyalty {

// The centre's authorisation-style answer and the issued deal (NULL until
// the answer is read), returned without a reference. The object also answers
// "loyalty::IAuthResponse(1.11)" with its AuthResp child.
class IIssueDealResponse : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IIssueDealResponse(1.8)";

    ULMARSH_PROPERTY_ABSTRACT(Object<IAuthResponse>, AuthResp)
    ULMARSH_PROPERTY_ABSTRACT(Object<IDeal>, Deal)
    // Does nothing.
    virtual void Clear() = 0;
    ~IIssueDealResponse() override {}
};

}  // namespace loyalty
