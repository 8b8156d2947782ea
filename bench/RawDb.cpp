/*
 * Runs SQL straight on a SQLite connection, on plain tables or on the store's own schema. A caller
 * prepares a statement once, binds its values, and repeats Run, which leaves it reset for the next
 * round; the caller also finalizes it. Failures to open, prepare or run end the program through
 * Fail, so callers check no result codes.
 */
#include "RawDb.h"

#include <cstring>

#include "BenchFigures.h"
#include "sql_functions.h"
#include "statement_cache.h"

namespace bench {

const std::vector<std::pair<const char*, const char*>>& StoreStatements()
{
    // Built on the first call: the macro turns each entry of the included list into a pair, its
    // name made a string by #name.
    static const std::vector<std::pair<const char*, const char*>> statements = {
#define DB_STATEMENT(name, text) {#name, text},
#include "db_statements.def"
#undef DB_STATEMENT
    };
    return statements;
}

const char* StoreSql(const char* name)
{
    for (const auto& statement : StoreStatements())
        if (std::strcmp(statement.first, name) == 0) return statement.second;
    Fail(std::string("no store statement ") + name);
}

void BindXml(sqlite3_stmt* statement, int parameter, const std::string& text)
{
    // The size counts the NUL, so a text of 4 characters is bound as 5 bytes. SQLITE_STATIC makes
    // no copy: text must stay unchanged until the statement has run. An empty text binds nothing,
    // so the parameter is NULL only if it was not bound before.
    if (!text.empty())
        sqlite3_bind_blob(statement, parameter, text.data(), static_cast<int>(text.size()) + 1, SQLITE_STATIC);
}

CRawDb::CRawDb(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        Fail("cannot open " + path);
    sqlite3_busy_timeout(m_db, 60000);
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
}

CRawDb::~CRawDb()
{
    // The cache's statements go before the connection.
    m_cache.reset();
    sqlite3_close_v2(m_db);
}

void CRawDb::Exec(const std::string& script) const
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is copied before it is freed; when SQLite gave none, the connection's last
        // error stands in, and freeing null does nothing.
        const std::string text = message != nullptr ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        Fail(script.substr(0, 80) + "...: " + text);
    }
}

void CRawDb::CreatePlainTable() const
{
    Exec(
        "CREATE TABLE IF NOT EXISTS ops (ID, DateTime, OperType, ErrorCode, ExtendedErrorCode, ForceFlag, Status, "
        "Request, Response, LockID, rowcert, ChequeID);"
        "CREATE TABLE IF NOT EXISTS reverses (ReverseID, ReverseDateTime, ReverseCause, ReverseErrorCode);");
}

sqlite3_stmt* CRawDb::Prepare(const std::string& sql) const
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        Fail(sql.substr(0, 80) + "...: " + sqlite3_errmsg(m_db));
    return statement;
}

void CRawDb::Run(sqlite3_stmt* statement) const
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail(std::string("step: ") + sqlite3_errmsg(m_db));
    // Makes the statement ready to run again; its bindings stay as they were.
    sqlite3_reset(statement);
}

std::string CRawDb::Text(const std::string& sql) const
{
    sqlite3_stmt* statement = Prepare(sql);
    std::string text;
    // A NULL column gives a null pointer, which std::string cannot take. The copy is made before
    // finalizing, which ends the pointer's life.
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return text;
}

std::string CRawDb::Plan(const std::string& sql) const
{
    sqlite3_stmt* statement = Prepare("EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!plan.empty()) plan += " | ";
        // Column 3 of EXPLAIN QUERY PLAN holds the readable detail.
        plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
    }
    sqlite3_finalize(statement);
    return plan.empty() ? "(no table access)" : plan;
}

void CRawDb::AddStoreFunctions()
{
    // The functions get a bare pointer to the cache, so the member keeps it alive; a second call
    // reuses it.
    if (!m_cache) m_cache.reset(new sorbel::CStatementCache());
    if (sorbel::RegisterSqlFunctions(m_db, m_cache.get()) != SQLITE_OK) Fail("cannot register the store's functions");
}

void CRawDb::CreateStoreSchema()
{
    AddStoreFunctions();
    // The functions are registered first because the schema uses them. BEGIN IMMEDIATE takes the
    // write lock at the start, and COMMIT follows directly, so the statement's text must end with
    // a semicolon.
    Exec(std::string("BEGIN IMMEDIATE;") + StoreSql("CreateTables") + "COMMIT;");
}

}  // namespace bench
