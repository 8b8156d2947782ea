// IAccStatementParams: what a request asks of an account statement.
#pragma once

#include "property_table.h"

#define ACC_STATEMENT_PARAMS_PROPERTIES(P) P(Int, CountLimit, "CountLimit", 10)

namespace loyalty {

// Getters and setters after the seven operations of ulmarsh::Interface, in
// table order, as the kinds of property_table.h have them.
// CountLimit, the most lines asked for, starts at 10.
class IAccStatementParams : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAccStatementParams";
    ULMARSH_ABSTRACT_ACCESSORS(ACC_STATEMENT_PARAMS_PROPERTIES)
    ~IAccStatementParams() override {}
};

}  // namespace loyalty
