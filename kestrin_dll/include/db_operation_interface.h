// IDbOperation and its older versions: one stored operation, the in-memory
// form of a row of the operation store.
//
// The versions are called through their tables of virtual operations, so the
// order below is a binary contract: each version repeats the one before it
// and adds its operations after. All three reach the same data.
#pragma once

#include "property_table.h"
#include "transaction_interface.h"

namespace loyalty {

// "loyalty::IOperation". Integer getters return a reference to the stored
// value. ID and DateTime are the request's (ITransaction): reading them gives
// an empty request a new identifier or the current time; without a request
// they throw CException -401.
class IDbOperation_V1 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IOperation";

    // The row id in ALL_OPERATIONS (0 before the operation is stored).
    ULMARSH_PROPERTY_ABSTRACT(Int64, ROWID)
    virtual const char* GetID() = 0;
    virtual void SetID(const char* id) = 0;
    virtual const char* GetDateTime() = 0;
    virtual void SetDateTime(const char* dateTime) = 0;
    // The operation name ("AuthPoints(Payment)", ..., "Unknown").
    ULMARSH_PROPERTY_ABSTRACT(Text, OperType)
    ULMARSH_PROPERTY_ABSTRACT(Int, ExtendedErrorCode)
    ULMARSH_PROPERTY_ABSTRACT(Int, ErrorCode)
    // "Delayed", "Authorized", "Complete", "NeedReverse", "Error" or "Cancelled".
    ULMARSH_PROPERTY_ABSTRACT(Text, Status)
    // The flags the operation was started with.
    ULMARSH_PROPERTY_ABSTRACT(Int, ForceFlag)
    ULMARSH_PROPERTY_ABSTRACT(Object<ITransaction>, Request)
    // Any object; the store keeps it when it has an XML form.
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::Interface>, Response)
    ~IDbOperation_V1() override {}
};

// "loyalty::IOperation_V2": adds the reversal data.
class IDbOperation_V2 : public IDbOperation_V1
{
public:
    static constexpr const char* IID = "loyalty::IOperation_V2";

    ULMARSH_PROPERTY_ABSTRACT(Text, ReverseDateTime)
    // Who asked for the reversal: "Qor" (also for "" or NULL), "User", ...
    ULMARSH_PROPERTY_ABSTRACT(Text, ReverseCause)
    ULMARSH_PROPERTY_ABSTRACT(Int, ReverseErrorCode)
    ~IDbOperation_V2() override {}
};

// "loyalty::IOperation_1.11", the version the core, the store and the batch
// uploader ask for: adds the cheque.
class IDbOperation : public IDbOperation_V2
{
public:
    static constexpr const char* IID = "loyalty::IOperation_1.11";

    // "" when the operation belongs to no cheque.
    ULMARSH_PROPERTY_ABSTRACT(Text, ChequeID)
    // 1 open, 0 closed or no cheque row (filled when read from the store).
    ULMARSH_PROPERTY_ABSTRACT(Int, ChequeIsOpen)
    ~IDbOperation() override {}
};

}  // namespace loyalty
