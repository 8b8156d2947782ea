// IDBClient: the operation store, every loyalty operation of the terminal in
// the local database.
#pragma once

#include <list>

#include "db_operation_interface.h"
#include "object_collection_interface.h"
#include "smart_interface.h"

namespace loyalty {

// The lists the store fills and writes: counted references, in order. The
// store appends to them and never clears them.
typedef std::list<ulmarsh::SI<IDbOperation>> DbOperationList;

// Two stores may work over one database file (the core's and the batch
// uploader's); they meet only in the database, where a selected row is held
// through its lock id for as long as an operation holding that lock lives
// (IOperLock). Results: 0 or a count on success; on failure the SQL module's
// negative code (a trigger's refusal included) or -1, with the reason logged.
// Every operation but Init needs a successful Init before it.
//
// Operations are called through the table of virtual operations, so their
// order is a binary contract.
class IDBClient : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IDBClient_V8";

    // Opens the database through the configured "QorDb", creates schema
    // version 5 or converts an older file to it (each conversion whole or not
    // at all), frees every row lock and deletes old rows (RowLimit, TimeLimit).
    virtual int Init() = 0;
    // Drops the database. 0.
    virtual int UnInit() = 0;
    // Whether no row waits for a batch ("Delayed" or "Authorized", its cheque
    // closed or none); true also on any error.
    virtual bool IsDelayedEmpty() = 0;
    // Whether no "NeedReverse" row exists; true also on any error.
    virtual bool IsReverseEmpty() = 0;
    // Stores operation as a new row and sets its ROWID; with bLock non-zero
    // the row is locked by a new lock the operation then holds. The row is
    // refused when its cheque is closed.
    virtual int AddOperation(IDbOperation* operation, int bLock) = 0;
    // Rewrites the operation's row (by ROWID); with bKeepLock zero the row is
    // released, else it keeps the operation's lock.
    virtual int UpdateOperation(IDbOperation* operation, int bKeepLock) = 0;
    // AddOperation of every operation, all in one transaction under one lock:
    // all are stored or none.
    virtual int AddOperations(const DbOperationList& operations, int bLock) = 0;
    // UpdateOperation of every operation, all in one transaction.
    virtual int UpdateOperations(const DbOperationList& operations, int bKeepLock) = 0;
    // Appends up to limit operations of that status that no other lock holds,
    // one per transaction identifier, in identifier order; with bLock they
    // hold a new lock. With bWait the call waits (100 ms steps) until rows
    // held elsewhere are free. The number appended, or a negative code.
    virtual int SelectByStatus(const char* status, DbOperationList& operations, int bLock, int limit, bool bWait) = 0;
    // The same for the one operation of transaction id: 1 and operation set,
    // or 0 (operation unchanged).
    virtual int SelectByID(const char* id, ulmarsh::SI<IDbOperation>& operation, int bLock, bool bWait) = 0;
    // The same for the rows a batch may upload.
    virtual int SelectForBatch(DbOperationList& operations, int bLock, int limit, bool bWait) = 0;
    // Empties collection and fills it with the operations of the rows
    // matching condition, a host's SQL condition on the columns of
    // ALL_OPERATIONS, REVERSES_INFO and CHEQUES. No lock is taken. A condition
    // that is not one expression of a read-only query is refused.
    virtual int SelectByCondition(const char* condition, ulmarsh::IObjectCollection* collection) = 0;
    // Marks the cheque closed: no operation can be added to it and none of
    // its operations switched to "NeedReverse". 0 also for an unknown cheque.
    virtual int CloseCheque(const char* chequeId) = 0;
    // Whether the cheque is closed (an unknown cheque is open).
    virtual int IsChequeClosed(const char* chequeId, bool& closed) = 0;
    // Whether the cheque of transaction id's operation is closed.
    virtual int IsOperationChequeClosed(const char* id, bool& closed) = 0;
    // Stores added as new rows and rewrites the rows of rewritten, every row
    // released, all in one transaction: all are written or none (a refused
    // row, such as one of a closed cheque, undoes the whole call).
    virtual int CommitOperations(const DbOperationList& added, const DbOperationList& rewritten) = 0;
    ~IDBClient() override {}
};

}  // namespace loyalty
