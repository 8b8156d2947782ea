// The data provider of the SQL module: one SQLite connection to the database
// its configuration names, with the process's row lock ids.
//
// Separately built modules call these through their tables of virtual
// operations, so the order of the operations is a binary contract.
//
// Result codes are those of statement_interface.h: 0 on success, a negative
// -(SQLite's primary result code) on failure, and -21 for a call out of
// order (Commit without a transaction, an unknown lock id). GetErrorText(code)
// gives the provider's last error text when code is its code (the database's
// own message), else SQLite's generic text of the code.
//
// Transactions belong to the thread that began them: while one is open, the
// provider's other calls and those of its statements from other threads wait
// until it ends, so they never run inside it.
//
// SQL functions every provider's connection has:
// - make_cert(table, rowid): the certificate of that row, to be stored in its
//   column rowcert: a SHA-1 digest (40 hexadecimal digits) of the table's
//   name, the row id and every column but rowcert, each with its type and
//   length. Trailing NULL columns are left out, so a column added later with
//   ALTER TABLE ... ADD COLUMN keeps the certificates of older rows valid.
//   NULL when the row does not exist; an error when the table does not.
// - check_cert(table, rowid): 1 when the row's rowcert equals its make_cert,
//   else 0 (also for a missing row or a table without rowcert).
// - islocked(lockId): 1 while the row lock id has a reference in this
//   process, else 0 (also for 0 and NULL).
#pragma once

#include "interface.h"
#include "statement_interface.h"

namespace sqlite_objects {

class ISpecificDataProvider_V4 : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "sqlite_objects::ISpecificDataProvider_V4";

    // Prepares exactly one SQL statement: the statement with one reference
    // for the caller, or NULL (the reason in the provider's last error, code
    // -1) when the text does not prepare, holds no statement, or holds
    // anything after its first statement but blanks, comments and ";".
    virtual IStatement* GetStatement(const char* sql) = 0;
    // Runs a script of statements separated by ";": 0, or a negative code.
    // When it fails part-way, a transaction the script itself began is rolled
    // back; one the caller began stays open for the caller to end.
    virtual int Execute(const char* script) = 0;
    // BEGIN IMMEDIATE: the write lock is taken at once (waiting up to the
    // configured timeout), so two connections never deadlock upgrading a read.
    // 0, -5 when the database stayed busy, -21 when this thread already has
    // a transaction open.
    virtual int BeginTransaction() = 0;
    // 0, or a negative code; -21 when no transaction is open. A failed
    // commit that leaves the transaction open is ended by Rollback.
    virtual int Commit() = 0;
    // 0, or a negative code (-21 when none is open). The transaction is over
    // afterwards, whatever the result.
    virtual int Rollback() = 0;
    // A new row lock id of the process, with one reference: ids increase and
    // are never 0. Shared by every provider of the process: islocked() sees
    // the id from any connection while a reference lives.
    virtual int CreateLock() = 0;
    // One more reference: the references the id now has, or -21 when the id
    // is not alive (0 included).
    virtual int AddRefLock(int lockId) = 0;
    // One reference less: the references left (0: the id is dead), or -21
    // when the id is not alive.
    virtual int ReleaseLock(int lockId) = 0;
    // Whether the database has that table (*exists, letter case aside): 0,
    // or a negative code (-21 for a NULL argument).
    virtual int TableExists(const char* table, bool* exists) = 0;
    // Whether that table has that column: 0, or a negative code.
    virtual int ColumnExists(const char* table, const char* column, bool* exists) = 0;
    ~ISpecificDataProvider_V4() override {}
};

}  // namespace sqlite_objects
