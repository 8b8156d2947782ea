// ICardInfoItem: one fact about a card as the processing centre gives it.
#pragma once

#include "property_table.h"

#define CARD_INFO_ITEM_PROPERTIES(P) \
    P(Text, Name, "Name", "")        \
    P(Text, Value, "Value", "")      \
    P(Text, Type, "Type", "")        \
    P(Text, Relation, "Relation", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class ICardInfoItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ICardInfoItem(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(CARD_INFO_ITEM_PROPERTIES)
    ~ICardInfoItem() override {}
};

}  // namespace loyalty
