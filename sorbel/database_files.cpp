#include "database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/kit_entry_walk.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/repair_command.h"

namespace sorbel {

namespace {

// A file SQLite keeps beside the database holds rows as the database does,
// as does the copy the kit makes of it (ReplaceOpenDatabase).
EntryName NameOf(const std::string& path)
{
    const std::string copy = "-copy";
    const bool isCopy = path.size() > copy.size() && path.compare(path.size() - copy.size(), copy.size(), copy) == 0;
    return IsStoreCompanionName(path) || isCopy ? EntryName::StoreCompanion : EntryName::Store;
}

}  // namespace

std::string StoreRepairAdvice(const std::string& path)
{
    return RepairAdviceFor(DirectoryOf(DirectoryOf(path)));
}

int OpenDirectoryOf(const std::string& path, std::string* error)
{
    std::string problem;
    const int directory = OpenOwnDirectory(DirectoryOf(path), &problem);
    if (directory < 0) *error = "файл базы данных " + PrintableName(path) + " не открыт: директория " + problem;
    return directory;
}

FileState TakeDatabaseFile(int directory, const std::string& path, bool make, std::string* error)
{
    const EntryName kind = NameOf(path);
    const std::string name = GetFileName(path.c_str());
    std::string problem;
    // A new file, which no connection has open yet: only made, never opened
    // where one stands.
    if (make && !MakeKitFile(directory, name, 0600, &problem) && errno != EEXIST) {
        *error = "не удалось создать файл базы данных " + PrintableName(path) + ": " + problem;
        return FileState::Refused;
    }
    // Judged by what stands there, through the door, on a descriptor that
    // only names it (O_PATH): closing any other descriptor of the database
    // in this process would drop the locks SQLite's connections hold on it.
    KitEntry entry;
    if (!OpenKitEntry(directory, name, kind, O_PATH, 0, &entry, &problem)) {
        if (errno == ENOENT) return FileState::Missing;
        *error = "не удалось открыть файл базы данных " + PrintableName(path) + ": " + problem;
        return FileState::Refused;
    }
    const struct stat& info = entry.st;
    // Rows stand in it whoever it is, so what the kit does not take is left
    // whole, and the line names the repair, which sets it aside with its
    // companions or puts a checked private copy in its place.
    // One only others may read is taken, and copied to a private one at once
    // (ReplaceOpenDatabase).
    // A directory of the user's own is no file SQLite keeps either: at a
    // companion's name it goes aside (it would be played in), at the
    // store's it is refused, as the door judges any other such entry.
    const bool ownDirectory =
        S_ISDIR(info.st_mode) && (entry.found == EntryFound::Own || entry.found == EntryFound::OwnOpenToOthers);
    const EntryAction action = !ownDirectory                       ? entry.action
                               : kind == EntryName::StoreCompanion ? EntryAction::SetAside
                                                                   : EntryAction::Refuse;
    if (!S_ISREG(info.st_mode) || (action != EntryAction::Use && action != EntryAction::ReplaceWithPrivateCopy)) {
        if (IsOwnRegularFile(info, &problem))
            problem = "доступен на запись группе или остальным (" + OwnerAndMode(info) + ")";
        // Handing it to the kit would play it in: it is set aside instead.
        *error = "файл базы данных " + PrintableName(path) + " не открыт: " + problem;
        if (action == EntryAction::SetAside) return FileState::NotOurs;
        *error += "; " + StoreRepairAdvice(path);
        return FileState::Refused;
    }
    return FileState::Own;
}

bool SetAsideNotOurs(int directory, const std::string& path, const std::string& refusal, std::string* said)
{
    std::string aside;
    struct stat info;
    std::string problem;
    switch (SetKitEntryAside(directory, GetFileName(path.c_str()), NameOf(path), false, &aside, &info, &problem)) {
        case KitSetAside::Aside:
        case KitSetAside::Removed:
            break;
        case KitSetAside::Gone:
            // Gone since it was looked at: nothing is in the way any more.
            *said = "Файл рядом с базой данных " + PrintableName(path) + " исчез, пока его откладывали";
            return true;
        case KitSetAside::Failed:
            *said = refusal + ", а отложить его не удалось (" + problem + "); " + StoreRepairAdvice(path);
            return false;
    }
    // What was moved is named, as it is now (the entry at the name may have
    // changed since it was looked at), for root to look at: it holds no row
    // of the store's, and may hold the other user's.
    const std::string asidePath = DirectoryOf(path) + "/" + aside;
    *said = "Файл рядом с базой данных " + PrintableName(path) + " (" + OwnerAndMode(info) +
            ") не записан ядром: он не воспроизводится в базу данных и отложен целиком в " + RepairWord(asidePath);
    return true;
}

}  // namespace sorbel
