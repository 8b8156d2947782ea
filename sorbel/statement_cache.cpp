/*
 * Lends each idle statement to one user at a time: Take removes it from the map, and Give resets
 * it, then puts it back or finalises it.
 */
#include "statement_cache.h"

namespace sorbel {

CStatementCache::~CStatementCache()
{
    for (auto& idle : m_idle) sqlite3_finalize(idle.second);
}

sqlite3_stmt* CStatementCache::Take(const char* sql)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_idle.find(sql);
    if (found == m_idle.end()) return nullptr;
    sqlite3_stmt* statement = found->second;
    m_idle.erase(found);
    return statement;
}

void CStatementCache::Give(sqlite3_stmt* statement)
{
    if (statement == nullptr) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const char* sql = sqlite3_sql(statement);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (sql != nullptr && m_idle.size() < kMaxIdle) {
            // Equal texts may be idle side by side, since two users may have held one each.
            m_idle.emplace(sql, statement);
            return;
        }
    }
    sqlite3_finalize(statement);
}

CCachedStatement::CCachedStatement(sqlite3* db, CStatementCache& cache, const char* sql)
    : m_cache(cache), m_statement(cache.Take(sql))
{
    // On failure m_statement is left NULL, which Give ignores.
    if (m_statement == nullptr) m_rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
}

}  // namespace sorbel
