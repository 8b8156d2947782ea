#include "private_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/repair_deadline.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/system_text.h"
#include "database_files.h"
#include "integrity_check.h"
#include "common/kill_point.h"
#include "log_levels.h"
#include "log_message.h"
#include "own_files_vfs.h"

namespace sorbel {

namespace {

// The copy's name beside the database: one SQLite never gives a file.
const char kCopySuffix[] = "-copy";

// Whether the door has the file at name, the database's (suffix "") or a
// companion's, copied to a private one; *info describes it.
bool IsOpenToOthers(int directory, const std::string& name, const char* suffix, struct stat* info)
{
    KitEntry entry;
    const EntryName kind = *suffix == '\0' ? EntryName::Store : EntryName::StoreCompanion;
    if (!LookAtKitEntry(directory, name + suffix, kind, &entry)) return false;
    *info = entry.st;
    return S_ISREG(info->st_mode) && entry.action == EntryAction::ReplaceWithPrivateCopy;
}

// The suffix of the first of the database's files in directory that group
// or others may read ("" for the database itself), its status in *info;
// null when there is none.
const char* FirstOpenFile(int directory, const std::string& name, struct stat* info)
{
    const auto isOpen = [&](const char* suffix) { return IsOpenToOthers(directory, name, suffix, info); };
    if (isOpen("")) return "";
    for (const char* suffix : kStoreCompanionEndings)
        if (isOpen(suffix)) return suffix;
    return nullptr;
}

// Removes the kit user's own file at name beside the database, judged as
// it is removed (the door): what is not its own stays.
bool RemoveEntry(int directory, const std::string& name, std::string* error)
{
    std::string aside;
    std::string said;
    if (RemoveKitEntry(directory, name, EntryName::StoreCompanion, RepairsUntil(), &aside, &said) ==
        KitRemoval::Removed)
        return true;
    *error = "не удалось удалить " + PrintableName(name) + ": " + said;
    return false;
}

// Frees the name path of the copy, or of a file SQLite keeps beside it:
// what an earlier start left when it was cut short goes (every row it holds
// is in the database still), even one others may read; anything else there
// is set aside or refused, as a file beside the database is.
bool ClearCopyName(int directory, const std::string& path, const log4cplus::Logger& logger, std::string* error)
{
    switch (TakeDatabaseFile(directory, path, false, error)) {
        case FileState::Missing:
            return true;
        case FileState::Own:
            return RemoveEntry(directory, GetFileName(path.c_str()), error);
        case FileState::NotOurs:
            if (!SetAsideNotOurs(directory, path, *error, error)) return false;
            ulmarsh::CLogMessage(logger, ulmarsh::LOG_WAR, __FILE__, __LINE__).Write("%s", error->c_str());
            return true;
        case FileState::Refused:
            break;
    }
    return false;
}

// Makes the copy's file anew, empty, the effective user's alone, with no
// file beside it that its check would play in.
bool MakeCopyFile(int directory, const std::string& copyPath, const log4cplus::Logger& logger, std::string* error)
{
    const std::string name = GetFileName(copyPath.c_str());
    if (!ClearCopyName(directory, copyPath, logger, error)) return false;
    for (const char* suffix : kStoreCompanionEndings)
        if (!ClearCopyName(directory, copyPath + suffix, logger, error)) return false;
    // Made anew, never one that appeared meanwhile.
    KitEntry copy;
    std::string problem;
    const bool opened = OpenKitEntry(directory, name, EntryName::StoreCompanion, O_RDWR, 0600, &copy, &problem);
    if (opened && copy.made) return true;
    *error = "не удалось создать " + PrintableName(copyPath) + ": " + (opened ? "имя занято" : problem);
    return false;
}

// Copies every page of the database at from (made empty when missing, so
// that a -wal left without it is read too) into the empty file at to, and
// checks the copy (CheckWhole): SQLITE_OK, or SQLite's code with *error.
int CopyPages(const std::string& from, const std::string& to, int timeoutMs, std::string* error)
{
    COwnFilesVfs vfs;
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    sqlite3* failed = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(from.c_str(), &source, flags | SQLITE_OPEN_CREATE, vfs.Name());
    // Nothing goes into the old file: its -wal stays unplayed beside it and
    // goes with it.
    if (rc == SQLITE_OK) rc = sqlite3_db_config(source, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(source, timeoutMs);
    if (rc != SQLITE_OK) failed = source;
    if (rc == SQLITE_OK) {
        rc = sqlite3_open_v2(to.c_str(), &target, flags, vfs.Name());
        // A copy cut short is made again from the start: it needs no journal.
        if (rc == SQLITE_OK) rc = sqlite3_exec(target, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) failed = target;
    }
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        const int step = backup != nullptr ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        rc = sqlite3_backup_finish(backup);
        if (rc == SQLITE_OK && step != SQLITE_DONE) rc = step;
        if (rc != SQLITE_OK) failed = target;
    }
    if (rc != SQLITE_OK) {
        const std::string& refusal = vfs.Refusal();
        *error = !refusal.empty() ? refusal : failed != nullptr ? sqlite3_errmsg(failed) : sqlite3_errstr(rc);
    }
    if (rc == SQLITE_OK) rc = CheckWhole(target, to, error);
    // Nothing is prepared on either: both close now, before the VFS goes.
    sqlite3_close(target);
    sqlite3_close(source);
    return rc;
}

bool SyncFile(int directory, const std::string& name)
{
    KitEntry copy;
    std::string problem;
    return OpenKitEntry(directory, name, EntryName::StoreCompanion, O_RDONLY, 0, &copy, &problem) && copy.fd >= 0 &&
           fsync(copy.fd) == 0;
}

bool Replace(int directory, const std::string& path, int timeoutMs,
             const std::function<bool(const struct stat&)>& inUse, const log4cplus::Logger& logger, std::string* error)
{
    const std::string name = GetFileName(path.c_str());
    struct stat openInfo;
    const char* openSuffix = FirstOpenFile(directory, name, &openInfo);
    if (openSuffix == nullptr) return true;
    const std::string openPath = path + openSuffix;
    const std::string openFile = "файл базы данных " + PrintableName(openPath) + " доступен группе или остальным (" +
                                 OwnerAndMode(openInfo) + ")";
    struct stat database;
    const bool databaseThere = fstatat(directory, name.c_str(), &database, AT_SYMLINK_NOFOLLOW) == 0;
    if (databaseThere && inUse(database)) {
        *error = openFile + ", а база данных открыта этим процессом: замена копией отложена";
        return false;
    }
    // An index of the -wal's, which SQLite rebuilds: one that another user
    // may hold must not be written, nor its locks waited for.
    struct stat index;
    const std::string indexName = name + "-shm";
    if (IsOpenToOthers(directory, name, "-shm", &index) && !RemoveEntry(directory, indexName, error)) return false;

    const std::string copyPath = path + kCopySuffix;
    const std::string copyName = name + kCopySuffix;
    std::string why;
    bool copied = MakeCopyFile(directory, copyPath, logger, &why);
    if (copied) QOR_KILL_POINT("database.copy.made");
    const int pages = copied ? CopyPages(path, copyPath, timeoutMs, &why) : SQLITE_OK;
    copied = copied && pages == SQLITE_OK;
    if (copied) QOR_KILL_POINT("database.copy.written");
    if (copied && !SyncFile(directory, copyName)) {
        why = "не удалось записать на диск " + PrintableName(copyPath) + ": " + ErrnoText(errno);
        copied = false;
    }
    if (copied) QOR_KILL_POINT("database.copy.synced");
    // In place of the file copied, which the door judged, and nothing else:
    // a name left free takes the copy only while it is free.
    std::string replacing;
    if (copied && !(databaseThere ? ReplaceKitEntry(directory, copyName, name, EntryName::Store, database, &replacing)
                                  : RenameNoReplace(directory, copyName, directory, name))) {
        why = "не удалось переименовать " + PrintableName(copyPath) + ": " +
              (databaseThere ? replacing : ErrnoText(errno));
        copied = false;
    }
    if (!copied) {
        std::string stays;
        RemoveEntry(directory, copyName, &stays);
        // The old file stays whole at its name; the repair copies and checks
        // it as the start does, or sets it aside whole with its companions
        // when SQLite cannot read it whole, and the kit makes a fresh store.
        *error = openFile + ", а заменить базу данных копией не удалось: " + why + "; " + StoreRepairAdvice(path);
        return false;
    }
    QOR_KILL_POINT("database.copy.renamed");
    fsync(directory);
    // The old file's: every row they held is in the copy (a -wal left by
    // a crash here is played into it unchanged at the next start).
    for (const char* suffix : kStoreCompanionEndings) {
        if (!RemoveEntry(directory, name + suffix, &why)) {
            *error = openFile + ": " + why;
            return false;
        }
        QOR_KILL_POINT("database.copy.companion-removed");
    }
    ulmarsh::CLogMessage(logger, ulmarsh::LOG_WAR, __FILE__, __LINE__)
        .Write(
            "Файл базы данных %s был доступен группе или остальным (%s): база данных заменена копией, "
            "доступной только владельцу (0600)",
            PrintableName(openPath).c_str(), OwnerAndMode(openInfo).c_str());
    return true;
}

}  // namespace

bool ReplaceOpenDatabase(const std::string& path, int timeoutMs, const std::function<bool(const struct stat&)>& inUse,
                         const log4cplus::Logger& logger, std::string* error)
{
    const int directory = OpenDirectoryOf(path, error);
    if (directory < 0) return false;
    const bool done = Replace(directory, path, timeoutMs, inUse, logger, error);
    close(directory);
    return done;
}

}  // namespace sorbel
