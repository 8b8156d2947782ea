// IPaymentItem: one payment means of a cheque with its amount.
#pragma once

#include "property_table.h"

#define PAYMENT_ITEM_PROPERTIES(P)    \
    P(Text, PayMeans, "PayMeans", "") \
    P(Int64, Amount, "Amount", 0)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IPaymentItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IPaymentItem(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(PAYMENT_ITEM_PROPERTIES)
    ~IPaymentItem() override {}
};

}  // namespace loyalty
