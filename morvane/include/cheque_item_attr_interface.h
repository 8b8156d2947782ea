// IChequeItemAttr: one name/value attribute of a cheque position.
#pragma once

#include "property_table.h"

#define CHEQUE_ITEM_ATTR_PROPERTIES(P) \
    P(Text, Name, "Name", "")          \
    P(Text, Value, "Value", "")

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
class IChequeItemAttr : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IChequeItemAttr";
    ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_ATTR_PROPERTIES)
    ~IChequeItemAttr() override {}
};

}  // namespace loyalty
