// IIssuedDeal: a deal to be issued to a card; its type is text here.
#pragma once

#include "property_table.h"

#define ISSUED_DEAL_PROPERTIES(P)       \
    P(Text, TypeId, "TypeId", "")       \
    P(Text, StartDate, "StartDate", "") \
    P(Text, EndDate, "EndDate", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IIssuedDeal : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IIssuedDeal(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(ISSUED_DEAL_PROPERTIES)
    ~IIssuedDeal() override {}
};

}  // namespace loyalty
