// IDeal: a deal (coupon) of a card, its identifier and its type's.
#pragma once

#include "property_table.h"

#define DEAL_PROPERTIES(P) \
    P(Int64, ID, "ID", 0)  \
    P(Int64, TypeId, "TypeId", 0)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IDeal : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IDeal(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(DEAL_PROPERTIES)
    ~IDeal() override {}
};

}  // namespace loyalty
