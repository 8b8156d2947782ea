// IAuthResponse in its three versions: the processing centre's answer to an
// authorisation and to several other operations.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"
#include "transaction_interface.h"

namespace loyalty {

// The operations of version 1.8, in slot order. Collections hold
// ICardInfoItem, IFmtCardInfoItem and cheque items; the transaction is the
// request answered. Extensions are the linked transaction's; without one
// both operations throw CException -401. Clear: Status -1, TransactionID 0,
// StatusDesc "", card information lists emptied, both cheque-point bounds 0;
// the messages, the cheque, statement and event lists and the link stay.
#define LOYALTY_AUTH_RESPONSE_1_8_OPERATIONS                                   \
    ULMARSH_PROPERTY_ABSTRACT(Int, Status)                                     \
    ULMARSH_PROPERTY_ABSTRACT(Text, StatusDesc)                                \
    ULMARSH_PROPERTY_ABSTRACT(Text, ChequeMessage)                             \
    ULMARSH_PROPERTY_ABSTRACT(Text, OperatorMessage)                           \
    ULMARSH_PROPERTY_ABSTRACT(Int64, TransactionID)                            \
    ULMARSH_PROPERTY_ABSTRACT(Int64, MaxChequePoints)                          \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, CardInfo)    \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, FmtCardInfo) \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Cheque)      \
    ULMARSH_PROPERTY_ABSTRACT(Object<ITransaction>, Transaction)               \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)  \
    virtual void Clear() = 0;

// Version 1.10 adds the account statement and event lists.
#define LOYALTY_AUTH_RESPONSE_1_10_OPERATIONS                                       \
    LOYALTY_AUTH_RESPONSE_1_8_OPERATIONS                                            \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, AccStatementInfo) \
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, EventInfo)

class IAuthResponse_1_8 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthResponse(1.8)";
    LOYALTY_AUTH_RESPONSE_1_8_OPERATIONS
    ~IAuthResponse_1_8() override {}
};

class IAuthResponse_1_10 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthResponse(1.10)";
    LOYALTY_AUTH_RESPONSE_1_10_OPERATIONS
    ~IAuthResponse_1_10() override {}
};

// Version 1.11 adds the minimum cheque points.
class IAuthResponse : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IAuthResponse(1.11)";
    LOYALTY_AUTH_RESPONSE_1_10_OPERATIONS
    ULMARSH_PROPERTY_ABSTRACT(Int64, MinChequePoints)
    ~IAuthResponse() override {}
};

// The request a response answers.
class ITransactionLinker : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ITransactionLinker(1.8)";
    ULMARSH_PROPERTY_ABSTRACT(Object<ITransaction>, Transaction)
    ~ITransactionLinker() override {}
};

}  // namespace loyalty
