// IInfoRequest: the card information request, which an authorisation
// request answers too.
#pragma once

#include "acc_statement_params_interface.h"
#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

class IInfoRequest : public ulmarsh::Interface {
public:
    static constexpr const char* IID = "loyalty::IInfoRequest(1.11)";

    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Cheque)
    // Non-zero: the account statement is wanted. An authorisation request
    // always answers 0 and ignores the setter.
    ULMARSH_PROPERTY_ABSTRACT(Int, GetAccStatement)
    // The statement's parameters, no reference added; NULL from an
    // authorisation request, which ignores the setter.
    virtual IAccStatementParams* GetAccStatementParams() = 0;
    virtual void SetAccStatementParams(IAccStatementParams* params) = 0;
    ULMARSH_PROPERTY_ABSTRACT(Text, Currency)
    ~IInfoRequest() override {}
};

}  // namespace loyalty
