// CStatement: one prepared statement of a provider.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "connection.h"
#include "sql_error.h"
#include "statement_interface.h"

namespace sorbel {

// One class for both kinds: QueryInterface answers IStatementSelect only for
// a statement that changes nothing (sqlite3_stmt_readonly) and
// IStatementInsert only for one that may write. Reference counted on its own;
// it keeps the connection open while it lives.
class CStatement : public sqlite_objects::IStatementInsert, public sqlite_objects::IStatementSelect
{
public:
    // Takes over statement, with one reference for the caller.
    CStatement(std::shared_ptr<CConnection> connection, sqlite3_stmt* statement);
    ~CStatement() override;
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    // The IStatement part the provider hands out.
    sqlite_objects::IStatement* AsStatement();

    ulmarsh::Interface* QueryInterface(const char* id) override;
    int Release() override;
    int AddRef() override;
    const char* GetErrorText(int code) override;
    const char* GetLastErrorText(int code) override;

    int Step() override;
    int Reset() override;
    int BindInt(int parameter, int value) override;
    int BindInt64(int parameter, int64_t value) override;
    int BindText(int parameter, const char* text) override;
    int BindBlob(int parameter, const void* data, int length) override;
    int ClearBindings() override;

    int64_t GetLastInsertRowID() override;

    int GetInt(int column) override;
    int64_t GetInt64(int column) override;
    const char* GetText(int column) override;
    const void* GetBlob(int column, int* length) override;

private:
    // 0, or the code of rc with the connection's message recorded.
    int Check(int rc);
    bool HasColumn(int column) const;
    void ForgetRow();

    std::atomic<int> m_references{1};
    std::shared_ptr<CConnection> m_connection;
    sqlite3_stmt* m_statement;
    const bool m_readOnly;
    bool m_hasRow = false;
    int64_t m_lastInsertRowId = 0;
    // Copies of the current row's blobs, each followed by a zero byte.
    std::map<int, std::string> m_blobs;
    CSqlError m_error;
};

}  // namespace sorbel
