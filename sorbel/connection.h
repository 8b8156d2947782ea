// CConnection: one SQLite connection of a provider, shared with its statements.
#pragma once

#include <log4cplus/logger.h>
#include <sqlite3.h>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "own_files_vfs.h"
#include "sql_error.h"
#include "statement_cache.h"

namespace sorbel {

struct CConnectionSettings
{
    std::string path;       // the database file
    int timeoutMs = 60000;  // how long a busy database is waited for
    bool trace = false;     // statement texts at DBG
};

// Every call on the connection, the provider's and its statements', runs under
// the connection's recursive mutex. A transaction keeps the mutex from Begin
// to its end, so it belongs to the thread that began it: other threads wait
// instead of running their statements inside it.
class CConnection
{
public:
    // Opens the database file, never through a symbolic link and without
    // making directories. Each file SQLite opens for it is taken only when
    // it is the effective user's own (COwnFilesVfs); a missing one is made
    // with mode 0600. Another user's file at the name of the database's
    // journal, -wal or -shm is set aside whole first, with a WAR line on
    // logger; the kit's own journal or -wal where no database stands is
    // refused, never played into a fresh one. A database that group or
    // others may read (or one of its companions) is first replaced by a
    // checked copy of the effective user's alone (ReplaceOpenDatabase),
    // unless a connection of this process has it open. The journal is WAL
    // with synchronous=FULL and recursive triggers off, the schema is read,
    // and the SQL functions are registered. NULL, with the reason in *error
    // (naming a file refused, its owner and mode, and the repair where one
    // puts it right: a database SQLite cannot read too), when that fails.
    static std::shared_ptr<CConnection> Open(const CConnectionSettings& settings, const log4cplus::Logger& logger,
                                             std::string* error);
    // Rolls back a transaction its thread left open.
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    sqlite3* Db() const { return m_db; }
    std::recursive_mutex& Mutex() { return m_mutex; }
    // Idle statements of this connection, for its statements and SQL functions.
    CStatementCache& Cache() { return m_cache; }

    // Exactly one statement of sql (an idle one of the same text when there
    // is one), or NULL with the reason in *error.
    sqlite3_stmt* Prepare(const char* sql, CSqlError* error);
    // The codes of ISpecificDataProvider_V4's operations of the same names.
    int Execute(const char* script, CSqlError* error);
    int Begin(CSqlError* error);
    int Commit(CSqlError* error);
    int Rollback(CSqlError* error);
    // Whether sql, with the texts a and b bound to ?1 and ?2, gives a row.
    int HasRow(const char* sql, const char* a, const char* b, bool* found, CSqlError* error);

private:
    CConnection(sqlite3* db, const log4cplus::Logger& logger, std::unique_ptr<COwnFilesVfs> vfs)
        : m_db(db), m_vfs(std::move(vfs)), m_logger(logger)
    {
    }
    static int Trace(unsigned type, void* context, void* statement, void* text);
    // Runs sql, one statement without values, from the cache: BEGIN and
    // COMMIT run twice an operation. 0, or the code set in *error.
    int RunKept(const char* sql, CSqlError* error);
    void EndTransaction();

    sqlite3* m_db;
    // Destroyed after the cache: SQLite uses it until the cache's last
    // statement goes and the database closes.
    std::unique_ptr<COwnFilesVfs> m_vfs;
    // The database file (device, inode) counted as open by this connection.
    std::pair<dev_t, ino_t> m_file{};
    bool m_counted = false;
    log4cplus::Logger m_logger;
    std::recursive_mutex m_mutex;
    bool m_inTransaction = false;
    std::thread::id m_owner;
    // Destroyed before the connection closes: finalises the idle statements.
    CStatementCache m_cache;
};

}  // namespace sorbel
