/*
 * Serves the provider interface over one shared CConnection, opened by OnCreate from the
 * configuration attributes and let go by OnDestroy. SQL, transactions and schema questions go to
 * that connection, so they need an OnCreate that returned 0; lock calls go to CLockRegistry and
 * touch the connection only to record an error. Failures share m_error, where a later one replaces
 * the text.
 */
#include "data_provider.h"

#include <strings.h>

#include <mutex>

#include "_log_client.h"
#include "lock_registry.h"
#include "statement.h"
#include "common/printable_name.h"

namespace sorbel {

CDataProvider::CDataProvider(ulmarsh::ISysObject* node)
    : CObjectEx(node), CInterfaceImpl<sqlite_objects::ISpecificDataProvider_V4>(node)
{
}

int CDataProvider::OnCreate()
{
    const int result = CObjectEx::OnCreate();
    if (result < 0) return result;
    CConnectionSettings settings;
    settings.path = GetAttribute("dbpath", "");
    settings.timeoutMs = GetIntAttribute("timeout", settings.timeoutMs);
    settings.trace = strcasecmp(GetAttribute("trace", "off"), "on") == 0;
    std::string error;
    m_connection = CConnection::Open(settings, GetLogger(), &error);
    if (!m_connection) {
        QOR_LOG_ERR("%s", error.c_str());
        // No connection exists yet, so no mutex is taken for m_error; the code is -14 whatever the
        // reason, which only the text tells.
        return m_error.Set(-SQLITE_CANTOPEN, error);
    }
    QOR_LOG_INF("База данных %s открыта", PrintableName(settings.path).c_str());
    return 0;
}

void CDataProvider::OnDestroy()
{
    // Statements still held keep the connection until they go.
    m_connection.reset();
    CObjectEx::OnDestroy();
}

const char* CDataProvider::GetErrorText(int code)
{
    return m_error.Text(code);
}

const char* CDataProvider::GetLastErrorText(int code)
{
    return m_error.LastText(code);
}

sqlite_objects::IStatement* CDataProvider::GetStatement(const char* sql)
{
    // "SELECT 1; -- x" passes, while "SELECT 1; SELECT 2" or a null text gives NULL.
    sqlite3_stmt* statement = m_connection->Prepare(sql, &m_error);
    if (statement == nullptr) return nullptr;
    return (new CStatement(m_connection, statement))->AsStatement();
}

int CDataProvider::Execute(const char* script)
{
    return m_connection->Execute(script, &m_error);
}

// On success the calling thread keeps the connection's mutex, so the same thread must end the
// transaction.
int CDataProvider::BeginTransaction()
{
    return m_connection->Begin(&m_error);
}

// After a busy failure the transaction and the mutex are still held, until Rollback.
int CDataProvider::Commit()
{
    return m_connection->Commit(&m_error);
}

int CDataProvider::Rollback()
{
    return m_connection->Rollback(&m_error);
}

int CDataProvider::CreateLock()
{
    return CLockRegistry::Instance().Create();
}

int CDataProvider::AddRefLock(int lockId)
{
    const int count = CLockRegistry::Instance().AddRef(lockId);
    return count > 0 ? count : Misuse("блокировка " + std::to_string(lockId) + " не существует");
}

int CDataProvider::ReleaseLock(int lockId)
{
    const int count = CLockRegistry::Instance().Release(lockId);
    // Zero is a valid count here, while AddRefLock takes it for a missing lock.
    return count >= 0 ? count : Misuse("блокировка " + std::to_string(lockId) + " не существует");
}

int CDataProvider::TableExists(const char* table, bool* exists)
{
    if (table == nullptr || exists == nullptr) return Misuse("не задан аргумент");
    // Views do not count, and NOCASE folds ASCII letters only.
    return m_connection->HasRow("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", table,
                                nullptr, exists, &m_error);
}

int CDataProvider::ColumnExists(const char* table, const char* column, bool* exists)
{
    if (table == nullptr || column == nullptr || exists == nullptr) return Misuse("не задан аргумент");
    // The table-valued form lets the table name be bound as a value; an unknown table yields no
    // rows, so *exists is false with code 0.
    return m_connection->HasRow("SELECT 1 FROM pragma_table_info(?1) WHERE name=?2 COLLATE NOCASE", table, column,
                                exists, &m_error);
}

int CDataProvider::Misuse(const std::string& text)
{
    // Recursive, so a thread inside its own transaction passes, while others wait for that
    // transaction to end.
    std::lock_guard<std::recursive_mutex> lock(m_connection->Mutex());
    return m_error.Set(-SQLITE_MISUSE, text);
}

}  // namespace sorbel
