#include "common/logging/log_backups.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/kit_entry.h"
#include "common/logging/walked_log_directory.h"

namespace {

// Whether a backup's name is free or the kit's own file's.
bool TakesBackup(const CWalkedLogDirectory& directory, const std::string& name)
{
    KitEntry entry;
    return !directory.Look(name, EntryName::LogBackup, &entry) || entry.action == EntryAction::Use;
}

}  // namespace

bool MoveToBackup(const CWalkedLogDirectory& directory, const std::string& base, const std::string& name, int maxIndex,
                  std::string* moved, std::string* problem)
{
    const std::string dot = base + ".";
    int last = 1;
    while (last < std::max(maxIndex, 1) && TakesBackup(directory, dot + std::to_string(last))) ++last;
    const std::string oldest = dot + std::to_string(last);
    // The oldest backup goes when it is the kit's own (a directory only
    // with all it holds); whatever stays, the lines that would go to its
    // name go beside it, and the kit's own files there make room.
    std::string stays;
    if ((!TakesBackup(directory, oldest) || !directory.Remove(oldest, EntryName::LogBackup, &stays)) &&
        !directory.RemoveOwnBeside(oldest, problem))
        return false;
    std::string went;
    for (int i = last - 1; i >= 1; --i) {
        const std::string from = dot + std::to_string(i);
        if (directory.Exists(from) && !directory.Rename(from, dot + std::to_string(i + 1), &went, problem))
            return false;
    }
    *moved = name;
    return !directory.Exists(name) || directory.Rename(name, dot + "1", moved, problem);
}
