// CDbOperation: one stored loyalty operation, the in-memory form of a row of
// the operation store.
#pragma once

#include "db_operation_interface.h"
#include "interface_impl.h"
#include "lock_holder.h"
#include "object.h"
#include "oper_lock_interface.h"
#include "property_table.h"
#include "python_object.h"

// Registration order, which is the order of GetProperty and of copying.
#define DB_OPERATION_PROPERTIES(P)                                                     \
    P(Int64, ROWID, "ROWID", 0)                                                        \
    P(Text, OperType, "OperType", "")                                                  \
    P(Int, ExtendedErrorCode, "ExtendedErrorCode", 0)                                  \
    P(Int, ErrorCode, "ErrorCode", 0)                                                  \
    P(Text, Status, "Status", "")                                                      \
    P(Int, ForceFlag, "ForceFlag", 0)                                                  \
    P(Object<loyalty::ITransaction>, Request, "Request", nullptr)                      \
    P(Object<ulmarsh::Interface>, Response, "Response", nullptr)                       \
    P(Text, ReverseDateTime, "ReverseDateTime", "")                                    \
    P(Int, ReverseErrorCode, "ReverseErrorCode", 0)                                    \
    P(Text, ReverseCause, "ReverseCause", loyalty::CDbOperation::kDefaultReverseCause) \
    P(Text, ChequeID, "ChequeID", "")                                                  \
    P(Int, ChequeIsOpen, "ChequeIsOpen", 0)

namespace loyalty {

// No XML form of its own: the store keeps the request and the response apart.
// Copies (IClonable) clone the request and the response and leave the lock
// behind. The lock holder lives as long as the object: the row is free once
// every holder of its id is gone.
class CDbOperation : public ulmarsh::CObject,
                     public ulmarsh::CInterfaceImpl<IDbOperation_V2>,
                     public ulmarsh::CInterfaceImpl<IDbOperation_V1>,
                     public ulmarsh::CInterfaceImpl<IDbOperation>,
                     public ulmarsh::CInterfaceImpl<IOperLock>,
                     public CPythonObjectImpl<IDbOperation>
{
public:
    static constexpr const char* TypeId = "9AFA12E2-980A-414e-83FE-971407151616";
    // Who asked for a reversal when nobody says.
    static constexpr const char* kDefaultReverseCause = "Qor";

    explicit CDbOperation(ulmarsh::ISysObject* node);

    ULMARSH_PROPERTY_ACCESSORS(Int64, ROWID)
    const char* GetID() override;
    void SetID(const char* id) override;
    const char* GetDateTime() override;
    void SetDateTime(const char* dateTime) override;
    ULMARSH_PROPERTY_ACCESSORS(Text, OperType)
    ULMARSH_PROPERTY_ACCESSORS(Int, ExtendedErrorCode)
    ULMARSH_PROPERTY_ACCESSORS(Int, ErrorCode)
    ULMARSH_PROPERTY_ACCESSORS(Text, Status)
    ULMARSH_PROPERTY_ACCESSORS(Int, ForceFlag)
    ULMARSH_PROPERTY_ACCESSORS(Object<ITransaction>, Request)
    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::Interface>, Response)
    ULMARSH_PROPERTY_ACCESSORS(Text, ReverseDateTime)
    const char* GetReverseCause() override { return m_ReverseCause.Get(); }
    // "" or NULL stores the default cause.
    void SetReverseCause(const char* cause) override;
    ULMARSH_PROPERTY_ACCESSORS(Int, ReverseErrorCode)
    ULMARSH_PROPERTY_ACCESSORS(Text, ChequeID)
    ULMARSH_PROPERTY_ACCESSORS(Int, ChequeIsOpen)

    void SetLockID(const CLockHolder& holder) override { m_lock = holder; }
    const CLockHolder& GetLockID() override { return m_lock; }

private:
    ULMARSH_PROPERTY_TABLE(DB_OPERATION_PROPERTIES)
    CLockHolder m_lock;
};

}  // namespace loyalty
