/*
 * Runs one prepared statement on a shared connection: bind values, Step to a row or the end, read
 * the columns, then Reset to run it again. Calls that may record SQLite's message hold the
 * connection's mutex, because the message and the last insert row id belong to the connection and
 * another thread's call could replace them. A row lasts until the next Step or Reset; outside one,
 * the getters return 0 or NULL. When the last reference is released, the statement goes to the
 * connection's cache.
 */
#include "statement.h"

#include <cstring>
#include <mutex>

namespace sorbel {

using sqlite_objects::IStatement;
using sqlite_objects::IStatementInsert;
using sqlite_objects::IStatementSelect;

CStatement::CStatement(std::shared_ptr<CConnection> connection, sqlite3_stmt* statement)
    : m_connection(std::move(connection)), m_statement(statement), m_readOnly(sqlite3_stmt_readonly(statement) != 0)
{
}

// The cache resets the statement, which SQLite serialises itself; waiting for
// another thread's transaction here would only make releasing a statement
// block.
CStatement::~CStatement()
{
    // Runs before the members are destroyed, so m_connection still keeps the cache alive here.
    m_connection->Cache().Give(m_statement);
}

IStatement* CStatement::AsStatement()
{
    if (m_readOnly) return static_cast<IStatementSelect*>(this);
    return static_cast<IStatementInsert*>(this);
}

ulmarsh::Interface* CStatement::QueryInterface(const char* id)
{
    if (id == nullptr) return nullptr;
    IStatement* part = nullptr;
    if (std::strcmp(id, IStatement::IID) == 0 || std::strcmp(id, ulmarsh::Interface::IID) == 0)
        part = AsStatement();
    else if (m_readOnly && std::strcmp(id, IStatementSelect::IID) == 0)
        part = static_cast<IStatementSelect*>(this);
    else if (!m_readOnly && std::strcmp(id, IStatementInsert::IID) == 0)
        part = static_cast<IStatementInsert*>(this);
    if (part != nullptr) AddRef();
    return part;
}

int CStatement::AddRef()
{
    return ++m_references;
}

int CStatement::Release()
{
    const int left = --m_references;
    if (left == 0) delete this;
    return left;
}

const char* CStatement::GetErrorText(int code)
{
    return m_error.Text(code);
}

const char* CStatement::GetLastErrorText(int code)
{
    return m_error.LastText(code);
}

int CStatement::Check(int rc)
{
    // The caller must hold the connection's mutex, or the message could be that of another
    // thread's call.
    return rc == SQLITE_OK ? 0 : m_error.SetFromDb(rc, m_connection->Db());
}

int CStatement::Step()
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    // Done before stepping, so that a failed or finished step leaves no row to read.
    ForgetRow();
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return SQLITE_ROW;
    }
    // Failures come back negative, so they cannot be mistaken for SQLITE_ROW (100) or SQLITE_DONE
    // (101).
    if (rc != SQLITE_DONE) return m_error.SetFromDb(rc, m_connection->Db());
    // Taken now: the connection's value changes with any later insert.
    if (!m_readOnly) m_lastInsertRowId = sqlite3_last_insert_rowid(m_connection->Db());
    return SQLITE_DONE;
}

int CStatement::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    ForgetRow();
    // Repeats the last Step's failure, which was reported there.
    sqlite3_reset(m_statement);
    return 0;
}

int CStatement::BindInt(int parameter, int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    return Check(sqlite3_bind_int(m_statement, parameter, value));
}

int CStatement::BindInt64(int parameter, int64_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    return Check(sqlite3_bind_int64(m_statement, parameter, value));
}

int CStatement::BindText(int parameter, const char* text)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    if (text == nullptr) return Check(sqlite3_bind_null(m_statement, parameter));
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller may free it on return.
    return Check(sqlite3_bind_text(m_statement, parameter, text, -1, SQLITE_TRANSIENT));
}

int CStatement::BindBlob(int parameter, const void* data, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    if (data == nullptr) return Check(sqlite3_bind_null(m_statement, parameter));
    // Checked after the pointer, so NULL data binds NULL whatever its length.
    if (length < 0) return m_error.Set(-SQLITE_MISUSE, "отрицательная длина двоичных данных");
    return Check(sqlite3_bind_blob(m_statement, parameter, data, length, SQLITE_TRANSIENT));
}

int CStatement::ClearBindings()
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    // Sets the parameters to NULL; Reset alone keeps the bound values.
    return Check(sqlite3_clear_bindings(m_statement));
}

int64_t CStatement::GetLastInsertRowID()
{
    // 0 until a writing statement has run to SQLITE_DONE.
    return m_lastInsertRowId;
}

bool CStatement::HasColumn(int column) const
{
    return m_hasRow && column >= 0 && column < sqlite3_data_count(m_statement);
}

void CStatement::ForgetRow()
{
    m_hasRow = false;
    // Frees the copies GetBlob returned, so pointers to them end here.
    m_blobs.clear();
}

int CStatement::GetInt(int column)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    return HasColumn(column) ? sqlite3_column_int(m_statement, column) : 0;
}

int64_t CStatement::GetInt64(int column)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    return HasColumn(column) ? sqlite3_column_int64(m_statement, column) : 0;
}

const char* CStatement::GetText(int column)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    if (!HasColumn(column) || sqlite3_column_type(m_statement, column) == SQLITE_NULL) return nullptr;
    return reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
}

const void* CStatement::GetBlob(int column, int* length)
{
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    if (length != nullptr) *length = 0;
    if (!HasColumn(column) || sqlite3_column_type(m_statement, column) == SQLITE_NULL) return nullptr;
    // A second read of the column returns the same copy, and map entries do not move when others
    // are added, so earlier pointers stay valid for the row.
    auto copy = m_blobs.find(column);
    if (copy == m_blobs.end()) {
        const void* data = sqlite3_column_blob(m_statement, column);
        // Asked after sqlite3_column_blob, which may convert the value and so change its size.
        const int bytes = sqlite3_column_bytes(m_statement, column);
        // std::string keeps a zero byte after its content.
        copy = m_blobs.emplace(column, std::string(static_cast<const char*>(data), data ? bytes : 0)).first;
    }
    if (length != nullptr) *length = static_cast<int>(copy->second.size());
    // An empty blob gives a non-NULL pointer with length 0, unlike SQL NULL.
    return copy->second.c_str();
}

}  // namespace sorbel
