// IOperSummaryItem: one summary entry of an account statement line.
#pragma once

#include "property_table.h"

#define OPER_SUMMARY_ITEM_PROPERTIES(P) \
    P(Text, Name, "Name", "")           \
    P(Text, Relation, "Relation", "")   \
    P(Int64, Before, "Before", 0)       \
    P(Int64, Amount, "Amount", 0)       \
    P(Int64, AmountInc, "AmountInc", 0) \
    P(Int64, AmountDec, "AmountDec", 0) \
    P(Int64, After, "After", 0)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IOperSummaryItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IOperSummaryItem";
    ULMARSH_ABSTRACT_ACCESSORS(OPER_SUMMARY_ITEM_PROPERTIES)
    ~IOperSummaryItem() override {}
};

}  // namespace loyalty
