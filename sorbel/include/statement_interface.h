// The statements of the SQL module: one prepared SQLite statement each.
//
// Separately built modules call these through their tables of virtual
// operations, so the order of the operations is a binary contract: new ones
// go after the existing ones, never between them.
//
// Result codes: 0 (or the positive values named below) on success; on failure
// a negative code, -(SQLite's primary result code), e.g. -19 for a constraint
// or a trigger's RAISE, -5 for a busy database, -25 for a parameter number out
// of range, -21 for a misuse. GetErrorText(code) gives the database's own
// message for the statement's last error when code is that error's code (a
// trigger's RAISE text, word for word), else SQLite's generic text of the
// code, NULL for a code that is no SQLite code. The text lives until the
// statement's next error.
//
// One thread uses one statement at a time; calls wait while another thread
// holds a transaction on the provider the statement came from.
#pragma once

#include <cstdint>

#include "interface.h"

namespace sqlite_objects {

// Answered by every statement.
class IStatement : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "sqlite_objects::IStatement";

    // Runs the statement to its next row: 100 a row is ready (read it through
    // IStatementSelect), 101 done, negative on failure. After 101 or a failure
    // the next Step starts the statement over.
    virtual int Step() = 0;
    // Back to the start; the bindings stay. 0.
    virtual int Reset() = 0;
    // Parameter number is the N of ?NNN (1-based). The statement keeps its own
    // copy of texts and blobs, so the caller's buffer may go at once. 0 or a
    // negative code. Unbound parameters are SQL NULL.
    virtual int BindInt(int parameter, int value) = 0;
    virtual int BindInt64(int parameter, int64_t value) = 0;
    // A NULL text binds SQL NULL.
    virtual int BindText(int parameter, const char* text) = 0;
    // length bytes of data; NULL data binds SQL NULL; a negative length is
    // refused with -21.
    virtual int BindBlob(int parameter, const void* data, int length) = 0;
    // Every parameter back to SQL NULL. 0.
    virtual int ClearBindings() = 0;
    ~IStatement() override {}
};

// Answered only by a statement that writes (sqlite3_stmt_readonly false).
class IStatementInsert : public IStatement
{
public:
    static constexpr const char* IID = "sqlite_objects::IStatementInsert";

    // The row id of the row this statement's last Step inserted (taken at that
    // Step, so another thread's inserts on the same provider do not change
    // it); 0 before any insert.
    virtual int64_t GetLastInsertRowID() = 0;
    ~IStatementInsert() override {}
};

// Answered only by a statement that reads and writes nothing
// (sqlite3_stmt_readonly true): a host's SELECT cannot change the database.
// Columns are numbered from 0; a column out of range, or no current row,
// reads as 0 or NULL.
class IStatementSelect : public IStatement
{
public:
    static constexpr const char* IID = "sqlite_objects::IStatementSelect";

    virtual int GetInt(int column) = 0;
    virtual int64_t GetInt64(int column) = 0;
    // The column as text, NULL for SQL NULL. Valid until the next Step or
    // Reset.
    virtual const char* GetText(int column) = 0;
    // The column's bytes and their count in *length (may be NULL), or NULL
    // (length 0) for SQL NULL. A zero byte follows the counted bytes, so a
    // text stored without its terminator is never overread. Valid until the
    // next Step or Reset.
    virtual const void* GetBlob(int column, int* length) = 0;
    ~IStatementSelect() override {}
};

}  // namespace sqlite_objects
