// IAccStatementItem: one line of an account statement.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

#define ACC_STATEMENT_ITEM_PROPERTIES(P)        \
    P(Int64, TransactionID, "TransactionID", 0) \
    P(Text, OperType, "OperType", "")           \
    P(Text, OperDesc, "OperDesc", "")           \
    P(Text, PcDateTime, "PcDateTime", "")       \
    P(Text, DateTime, "DateTime", "")           \
    P(Text, PartnerName, "PartnerName", "")     \
    P(Object<ulmarsh::IObjectCollection>, Summary, "Summary", nullptr)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
// Summary holds IOperSummaryItem entries.
class IAccStatementItem : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAccStatementItem";
    ULMARSH_ABSTRACT_ACCESSORS(ACC_STATEMENT_ITEM_PROPERTIES)
    ~IAccStatementItem() override {}
};

}  // namespace loyalty
