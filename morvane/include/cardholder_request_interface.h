// ICardholderRequest: a cardholder's data or questionnaire options sent for
// one card.
#pragma once

#include "acc_statement_params_interface.h"
#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The card the data belong to and its client-identifier type (the same values
// ITransaction reaches), the cardholder's data (ICardholderInfoItem entries),
// whether to return the cardholder's data and an account statement, the
// statement's parameters, the transaction's extensions and the questionnaire
// form options (IFormOptionsItem entries). A request carries cardholder data
// or form options, never both. Objects are returned without a reference.
class ICardholderRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ICardholderRequest_V2";

    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, CardholderInfo)
    ULMARSH_PROPERTY_ABSTRACT(Int, GetCardholder)
    ULMARSH_PROPERTY_ABSTRACT(Int, GetAccStatement)
    ULMARSH_PROPERTY_ABSTRACT(Object<IAccStatementParams>, AccStatementParams)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, FormOptions)
    ~ICardholderRequest() override {}
};

}  // namespace loyalty
