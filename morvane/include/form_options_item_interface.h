// IFormOptionsItem: one option of the cardholder form.
#pragma once

#include "property_table.h"

#define FORM_OPTIONS_ITEM_PROPERTIES(P) \
    P(Text, Name, "Name", "")           \
    P(Text, Value, "Value", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IFormOptionsItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IFormOptionsItem";
    ULMARSH_ABSTRACT_ACCESSORS(FORM_OPTIONS_ITEM_PROPERTIES)
    ~IFormOptionsItem() override {}
};

}  // namespace loyalty
