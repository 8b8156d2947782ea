// IAuthentication: the proof of a purchase attached to an authorisation request.
#pragma once

#include "property_table.h"

#define AUTHENTICATION_PROPERTIES(P)      \
    P(Text, PurchaseId, "PurchaseId", "") \
    P(SecretText, Token, "Token", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
// The token is a secret: the XML form written for a log (flags bit 0)
// hides it.
class IAuthentication : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthentication";
    ULMARSH_ABSTRACT_ACCESSORS(AUTHENTICATION_PROPERTIES)
    ~IAuthentication() override {}
};

}  // namespace loyalty
