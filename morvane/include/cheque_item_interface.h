// IChequeItem: one position of a cheque, in the three versions the
// cash-register programs call.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

// Position 2147483647 (the largest int) means that no position number is set:
// the position is then left out of what is sent.
#define CHEQUE_ITEM_PROPERTIES_1_8(P)    \
    P(Text, Product, "Product", "")      \
    P(Double, Quantity, "Quantity", 0.0) \
    P(Int64, Amount, "Amount", 0)
#define CHEQUE_ITEM_PROPERTIES(P)            \
    CHEQUE_ITEM_PROPERTIES_1_8(P)            \
    P(Int, Position, "Position", 2147483647) \
    P(Object<ulmarsh::IObjectCollection>, ChequeItemAttr, "ChequeItemAttr", nullptr)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them. ChequeItemAttr
// holds IChequeItemAttr entries; a new position holds an empty list.

// The first six operations of IChequeItem.
class IChequeItem_1_8 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IChequeItem(1.8)";
    ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES_1_8)
    ~IChequeItem_1_8() override {}
};

// The same operations as IChequeItem.
class IChequeItem_1_9 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IChequeItem(1.9)";
    ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES)
    ~IChequeItem_1_9() override {}
};

class IChequeItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IChequeItem(1.11)";
    ULMARSH_ABSTRACT_ACCESSORS(CHEQUE_ITEM_PROPERTIES)
    ~IChequeItem() override {}
};

}  // namespace loyalty
