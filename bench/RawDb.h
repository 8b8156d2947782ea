// A bare SQLite connection: the floor the store's figures are set against,
// and the query plans of the store's statements.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sorbel {
class CStatementCache;
}

namespace bench {

// The store's statements, name and text, as it prepares them
// (db_statements.def).
const std::vector<std::pair<const char*, const char*>>& StoreStatements();
// The store's statement text of that name; fails the program when there is
// none.
const char* StoreSql(const char* name);
// Binds text to parameter as the store binds a row's XML: with its
// terminating NUL; an empty text stays NULL.
void BindXml(sqlite3_stmt* statement, int parameter, const std::string& text);

class CRawDb
{
public:
    // Opens (creating) path with the store's durability: WAL and
    // synchronous=FULL. Fails the program when it cannot.
    explicit CRawDb(const std::string& path);
    ~CRawDb();
    CRawDb(const CRawDb&) = delete;
    CRawDb& operator=(const CRawDb&) = delete;

    sqlite3* Db() const { return m_db; }
    // Runs script; fails the program when it fails.
    void Exec(const std::string& script) const;
    // Prepares one statement; fails the program when it cannot.
    sqlite3_stmt* Prepare(const std::string& sql) const;
    // Steps statement to its end; fails the program on an error.
    void Run(sqlite3_stmt* statement) const;
    // Creates the tables "ops" (the store's operation columns) and "reverses"
    // (its reversals' columns): no index, no trigger.
    void CreatePlainTable() const;
    // The first column of the first row of sql as text ("" when none).
    std::string Text(const std::string& sql) const;
    // The lines of EXPLAIN QUERY PLAN for sql, joined by " | ".
    std::string Plan(const std::string& sql) const;
    // Registers the SQL module's own make_cert, check_cert and islocked, so
    // that the store's schema and statements run here at the store's cost.
    void AddStoreFunctions();
    // The store's tables, indexes and triggers, as its Init makes them.
    void CreateStoreSchema();

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<sorbel::CStatementCache> m_cache;
};

}  // namespace bench
