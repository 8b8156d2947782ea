// ICardholderInfoItem: one entry of the cardholder's data.
#pragma once

#include "property_table.h"

#define CARDHOLDER_INFO_ITEM_PROPERTIES(P) \
    P(Text, Name, "Name", "")              \
    P(Text, Value, "Value", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class ICardholderInfoItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ICardholderInfoItem";
    ULMARSH_ABSTRACT_ACCESSORS(CARDHOLDER_INFO_ITEM_PROPERTIES)
    ~ICardholderInfoItem() override {}
};

}  // namespace loyalty
