// ITokenResponse: the answer to an authentication-token request.
#pragma once

#include "property_table.h"

#define TOKEN_RESPONSE_PROPERTIES(P)      \
    P(Int, Status, "Status", 0)           \
    P(Text, StatusDesc, "StatusDesc", "") \
    P(Text, ValidThrough, "ValidThrough", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order: the status, its description and the token's expiry as the
// centre gives it.
class ITokenResponse : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ITokenResponse";
    ULMARSH_ABSTRACT_ACCESSORS(TOKEN_RESPONSE_PROPERTIES)
    ~ITokenResponse() override {}
};

}  // namespace loyalty
