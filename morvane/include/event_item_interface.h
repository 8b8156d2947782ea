// IEventItem: one event of an answer, a code and a message (both texts).
#pragma once

#include "property_table.h"

#define EVENT_ITEM_PROPERTIES(P) \
    P(Text, Code, "Code", "")    \
    P(Text, Message, "Message", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IEventItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IEventItem";
    ULMARSH_ABSTRACT_ACCESSORS(EVENT_ITEM_PROPERTIES)
    ~IEventItem() override {}
};

}  // namespace loyalty
