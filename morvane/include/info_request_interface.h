// IInfoRequest in its three versions: the card information request, which an
// authorisation request answers too (version 1.11 only).
#pragma once

#include "acc_statement_params_interface.h"
#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The operations of version 1.8, in slot order: the transaction's client
// identifier and extensions, and the cheque (IChequeItem entries) to
// pre-calculate.
#define LOYALTY_INFO_REQUEST_1_8_OPERATIONS                                   \
    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)                                 \
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)                              \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions) \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Cheque)

// Version 1.10 adds the account statement: GetAccStatement non-zero asks for
// it (an authorisation request always answers 0 and ignores the setter); its
// parameters are returned without a reference (NULL from an authorisation
// request, which ignores the setter).
#define LOYALTY_INFO_REQUEST_1_10_OPERATIONS                  \
    LOYALTY_INFO_REQUEST_1_8_OPERATIONS                       \
    ULMARSH_PROPERTY_ABSTRACT(Int, GetAccStatement)           \
    virtual IAccStatementParams* GetAccStatementParams() = 0; \
    virtual void SetAccStatementParams(IAccStatementParams* params) = 0;

class IInfoRequest_1_8 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IInfoRequest(1.8)";
    LOYALTY_INFO_REQUEST_1_8_OPERATIONS
    ~IInfoRequest_1_8() override {}
};

class IInfoRequest_1_10 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IInfoRequest(1.10)";
    LOYALTY_INFO_REQUEST_1_10_OPERATIONS
    ~IInfoRequest_1_10() override {}
};

// Version 1.11 adds the currency code.
class IInfoRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IInfoRequest(1.11)";
    LOYALTY_INFO_REQUEST_1_10_OPERATIONS
    ULMARSH_PROPERTY_ABSTRACT(Text, Currency)
    ~IInfoRequest() override {}
};

}  // namespace loyalty
