// CStatementCache: a connection's idle prepared statements, by SQL text.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace sorbel {

// The store runs a few statement texts over and over, and every row
// certificate looks its row up again: preparing each of them at every use
// cost more than the work itself. A statement handed back is reset and its
// bindings cleared, so one taken out is as a freshly prepared one. Its own
// mutex, not the connection's: handing a statement back never waits for
// another thread's transaction.
class CStatementCache
{
public:
    CStatementCache() = default;
    // Finalises every idle statement.
    ~CStatementCache();
    CStatementCache(const CStatementCache&) = delete;
    CStatementCache& operator=(const CStatementCache&) = delete;

    // An idle statement prepared from exactly sql, now the caller's; NULL
    // when there is none.
    sqlite3_stmt* Take(const char* sql);
    // Takes statement back (NULL is ignored); beyond the cache's size it is
    // finalised.
    void Give(sqlite3_stmt* statement);

private:
    static const size_t kMaxIdle = 64;
    std::mutex m_mutex;
    std::unordered_multimap<std::string, sqlite3_stmt*> m_idle;
};

// A statement of sql from cache, or newly prepared, handed back when it goes.
class CCachedStatement
{
public:
    // Statement() is NULL and Rc() SQLite's code when sql does not prepare.
    CCachedStatement(sqlite3* db, CStatementCache& cache, const char* sql);
    ~CCachedStatement() { m_cache.Give(m_statement); }
    CCachedStatement(const CCachedStatement&) = delete;
    CCachedStatement& operator=(const CCachedStatement&) = delete;

    sqlite3_stmt* Statement() const { return m_statement; }
    int Rc() const { return m_rc; }

private:
    CStatementCache& m_cache;
    sqlite3_stmt* m_statement;
    int m_rc = SQLITE_OK;
};

}  // namespace sorbel
