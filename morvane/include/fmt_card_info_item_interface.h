// IFmtCardInfoItem: one fact about a card, formatted for display.
#pragma once

#include "property_table.h"

#define FMT_CARD_INFO_ITEM_PROPERTIES(P) \
    P(Text, Name, "Name", "")            \
    P(Text, Value, "Value", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IFmtCardInfoItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IFmtCardInfoItem(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(FMT_CARD_INFO_ITEM_PROPERTIES)
    ~IFmtCardInfoItem() override {}
};

}  // namespace loyalty
