#include "connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/kit_entry_removal.h"
#include "common/kit_entry_walk.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/repair_deadline.h"
#include "database_files.h"
#include "log_levels.h"
#include "log_message.h"
#include "private_copy.h"
#include "sql_functions.h"

namespace sorbel {

namespace {

const int kMisuse = -SQLITE_MISUSE;

// One opening at a time in the process: a database one opening replaces by
// a copy is not being opened by another meanwhile.
std::mutex g_opening;

// The database files this process's connections have open (device and
// inode, with how many connections): one of them is never replaced.
class COpenFiles
{
public:
    using Key = std::pair<dev_t, ino_t>;

    void Add(const Key& file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count[file];
    }
    void Remove(const Key& file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_count[file] <= 0) m_count.erase(file);
    }
    bool Has(const Key& file) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count.count(file) != 0;
    }

private:
    mutable std::mutex m_mutex;
    std::map<Key, int> m_count;
};

COpenFiles& OpenFiles()
{
    static COpenFiles files;
    return files;
}

// The database file at path as it is now; false when it cannot be looked at.
bool FileAt(const std::string& path, COpenFiles::Key* file)
{
    std::string ignored;
    const int directory = OpenDirectoryOf(path, &ignored);
    struct stat info;
    const bool found = directory >= 0 && fstatat(directory, GetFileName(path.c_str()), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (directory >= 0) close(directory);
    if (found) *file = {info.st_dev, info.st_ino};
    return found;
}

// The refusal for the kit's own companion at path + suffix, in the
// directory open on directory, where no store stands.
std::string OrphanRefusal(int directory, const std::string& path, const char* suffix)
{
    struct stat info;
    const std::string owner =
        fstatat(directory, (GetFileName(path.c_str()) + std::string(suffix)).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            ? " (" + OwnerAndMode(info) + ")"
            : "";
    return "файл базы данных " + PrintableName(path) + " не открыт: его нет, а рядом лежит " +
           PrintableName(path + suffix) + owner + ", который не воспроизводится в новую базу данных; " +
           StoreRepairAdvice(path);
}

// Refuses, before SQLite makes or opens anything, the database or a file
// beside it that the store would not take, so that a refusal leaves the
// directory as it was and every row in it where it is. A file beside it the
// kit did not write is set aside whole when nothing is refused. SQLite's own
// opens are checked again as they happen (COwnFilesVfs): what appears
// meanwhile is refused then, and set aside at the next start.
bool CheckDatabaseFiles(const std::string& path, const log4cplus::Logger& logger, std::string* error)
{
    const int directory = OpenDirectoryOf(path, error);
    if (directory < 0) return false;
    const FileState database = TakeDatabaseFile(directory, path, false, error);
    bool ok = database != FileState::Refused;
    // What earlier kits set aside goes, within the start's one bound for
    // repairs (its own, opened outside a start).
    std::string left;
    BeginRepairs();
    if (ok && !RemoveSetAside(directory, RepairsUntil(), &left))
        ulmarsh::CLogMessage(logger, ulmarsh::LOG_WAR, __FILE__, __LINE__)
            .Write("Рядом с базой данных %s не удалено то, что убрано с имён её файлов: %s", path.c_str(),
                   left.c_str());
    // Each named, so that one look tells the administrator all that is in
    // the way; each refusal ends in the terminal's one repair, which the
    // line names once, at its end.
    const std::string repair = "; " + StoreRepairAdvice(path);
    const auto withoutRepair = [&repair](const std::string& refusal) {
        const size_t at = refusal.size() - std::min(refusal.size(), repair.size());
        return refusal.compare(at, std::string::npos, repair) == 0 ? refusal.substr(0, at) : refusal;
    };
    std::vector<std::pair<std::string, std::string>> notOurs;  // path, why
    for (const char* suffix : kStoreCompanionEndings) {
        std::string refused;
        const FileState state = TakeDatabaseFile(directory, path + suffix, false, &refused);
        if (state == FileState::NotOurs) notOurs.emplace_back(path + suffix, refused);
        // The kit's own journal or -wal with no store at its name holds rows
        // of a store that is gone: played into a fresh one they would make
        // a store of rows the kit never checked, and deleting them loses
        // them. The repair sets it aside under a name paired with its own.
        if (state == FileState::Own && database == FileState::Missing && std::string(suffix) != "-shm")
            refused = OrphanRefusal(directory, path, suffix);
        else if (state != FileState::Refused)
            continue;
        *error = ok ? refused : withoutRepair(*error) + "; " + refused;
        ok = false;
    }
    // What the kit did not write goes aside whole, and the start goes on;
    // a refused one changes nothing.
    for (size_t i = 0; ok && i < notOurs.size(); ++i) {
        std::string said;
        ok = SetAsideNotOurs(directory, notOurs[i].first, notOurs[i].second, &said);
        if (ok)
            ulmarsh::CLogMessage(logger, ulmarsh::LOG_WAR, __FILE__, __LINE__).Write("%s", said.c_str());
        else
            *error = said;
    }
    close(directory);
    return ok;
}

// Blanks, ";" and comments (an unterminated block comment runs to the end, as
// SQLite reads it) are all that may follow the one statement of a text.
bool OnlyBlanksAndComments(const char* p)
{
    while (*p != '\0') {
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            p = std::strchr(p, '\n');
            if (p == nullptr) return true;
        } else if (p[0] == '/' && p[1] == '*') {
            p = std::strstr(p + 2, "*/");
            if (p == nullptr) return true;
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<CConnection> CConnection::Open(const CConnectionSettings& settings, const log4cplus::Logger& logger,
                                               std::string* error)
{
    if (settings.path.empty()) {
        *error = "не задан путь к базе данных (dbpath)";
        return nullptr;
    }
    // SQLite refuses a link anywhere in the path, also one the kit follows
    // on its way to its directories (a data directory linked to another
    // partition): it is given the path the walk took.
    std::string problem;
    const std::string path = PathWithoutLinks(settings.path, &problem);
    if (path.empty()) {
        *error = "не удалось открыть базу данных " + PrintableName(settings.path) + ": директория " + problem;
        return nullptr;
    }
    std::lock_guard<std::mutex> opening(g_opening);
    if (!CheckDatabaseFiles(path, logger, error)) return nullptr;
    const auto inUse = [](const struct stat& info) { return OpenFiles().Has({info.st_dev, info.st_ino}); };
    if (!ReplaceOpenDatabase(path, settings.timeoutMs, inUse, logger, error)) return nullptr;

    std::unique_ptr<COwnFilesVfs> vfs(new COwnFilesVfs);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, vfs->Name());
    std::shared_ptr<CConnection> connection(new CConnection(db, logger, std::move(vfs)));
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, settings.timeoutMs);
    if (rc == SQLITE_OK) rc = RegisterSqlFunctions(db, &connection->m_cache);
    // The schema is read here, as the start's first read would: a store
    // SQLite cannot read is refused at its opening, with the repair.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA recursive_triggers=OFF;"
                          "SELECT count(*) FROM sqlite_master;",
                          nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && settings.trace)
        rc = sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &CConnection::Trace, connection.get());
    if (rc != SQLITE_OK) {
        // A file refused as SQLite opened it is named; SQLite says only that
        // it could not open it.
        const std::string& refusal = connection->m_vfs->Refusal();
        const std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // What SQLite cannot read no later start reads either: the repair
        // sets it aside whole, with its companions, and the kit makes a
        // fresh store.
        const int primary = rc & 0xff;
        if (!refusal.empty())
            *error = refusal;
        else if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            *error = "файл базы данных " + PrintableName(path) + " не открыт: " + why + "; " + StoreRepairAdvice(path);
        else
            *error = "не удалось открыть базу данных " + PrintableName(path) + ": " + why;
        return nullptr;
    }
    if (FileAt(path, &connection->m_file)) {
        OpenFiles().Add(connection->m_file);
        connection->m_counted = true;
    }
    return connection;
}

CConnection::~CConnection()
{
    if (m_inTransaction) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (m_owner == std::this_thread::get_id()) m_mutex.unlock();
    }
    // Closes once the last statement is finalised.
    sqlite3_close_v2(m_db);
    if (m_counted) OpenFiles().Remove(m_file);
}

// Statement texts only, as prepared ("?001"), never with their bound values:
// rows hold card numbers.
int CConnection::Trace(unsigned type, void* context, void*, void* text)
{
    if (type == SQLITE_TRACE_STMT && text != nullptr) {
        auto* self = static_cast<CConnection*>(context);
        ulmarsh::CLogMessage(self->m_logger, ulmarsh::LOG_DBG, __FILE__, __LINE__)
            .Write("SQL: %s", static_cast<const char*>(text));
    }
    return 0;
}

sqlite3_stmt* CConnection::Prepare(const char* sql, CSqlError* error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (sql == nullptr) {
        error->Set(kMisuse, "не задан текст SQL-выражения");
        return nullptr;
    }
    sqlite3_stmt* statement = m_cache.Take(sql);
    if (statement != nullptr) return statement;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, &tail);
    if (rc != SQLITE_OK) {
        error->SetFromDb(rc, m_db);
        return nullptr;
    }
    if (statement == nullptr) {
        error->Set(-SQLITE_ERROR, "текст не содержит SQL-выражения");
        return nullptr;
    }
    // Conditions of hosts are appended to our SQL: a second statement there
    // must never run.
    if (tail != nullptr && !OnlyBlanksAndComments(tail)) {
        sqlite3_finalize(statement);
        error->Set(-SQLITE_ERROR, "допускается только одно SQL-выражение, а за первым следует ещё текст");
        return nullptr;
    }
    return statement;
}

int CConnection::Execute(const char* script, CSqlError* error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (script == nullptr) return error->Set(kMisuse, "не задан текст SQL-сценария");
    const bool wasAutocommit = sqlite3_get_autocommit(m_db) != 0;
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, script, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return 0;
    const int code = error->Set(SqlErrorCode(rc), message != nullptr ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    // A script that began its own transaction must not leave it open.
    if (wasAutocommit && sqlite3_get_autocommit(m_db) == 0) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
}

int CConnection::Begin(CSqlError* error)
{
    m_mutex.lock();
    if (m_inTransaction) {
        m_mutex.unlock();
        return error->Set(kMisuse, "транзакция этого потока уже открыта");
    }
    const int code = RunKept("BEGIN IMMEDIATE", error);
    if (code != 0) {
        m_mutex.unlock();
        return code;
    }
    // The mutex stays locked until the transaction ends.
    m_inTransaction = true;
    m_owner = std::this_thread::get_id();
    return 0;
}

int CConnection::Commit(CSqlError* error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_inTransaction) return error->Set(kMisuse, "нет открытой транзакции");
    const int code = RunKept("COMMIT", error);
    // A busy commit keeps the transaction for Rollback; one SQLite already
    // ended (a trigger's RAISE(ROLLBACK)) is over.
    if (sqlite3_get_autocommit(m_db) != 0) EndTransaction();
    return code;
}

int CConnection::Rollback(CSqlError* error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_inTransaction) return error->Set(kMisuse, "нет открытой транзакции");
    int code = 0;
    if (sqlite3_get_autocommit(m_db) == 0) {
        const int rc = sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) code = error->SetFromDb(rc, m_db);
    }
    EndTransaction();
    return code;
}

int CConnection::RunKept(const char* sql, CSqlError* error)
{
    CCachedStatement statement(m_db, m_cache, sql);
    if (statement.Statement() == nullptr) return error->SetFromDb(statement.Rc(), m_db);
    const int rc = sqlite3_step(statement.Statement());
    return rc == SQLITE_DONE ? 0 : error->SetFromDb(rc, m_db);
}

void CConnection::EndTransaction()
{
    m_inTransaction = false;
    m_owner = std::thread::id();
    m_mutex.unlock();
}

int CConnection::HasRow(const char* sql, const char* a, const char* b, bool* found, CSqlError* error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(statement, 1, a, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK && b != nullptr) rc = sqlite3_bind_text(statement, 2, b, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    const int code = rc == SQLITE_ROW || rc == SQLITE_DONE ? 0 : error->SetFromDb(rc, m_db);
    if (code == 0) *found = rc == SQLITE_ROW;
    sqlite3_finalize(statement);
    return code;
}

}  // namespace sorbel
