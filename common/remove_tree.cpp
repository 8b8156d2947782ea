#include "common/remove_tree.h"
#include "common/printable_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/system_text.h"

namespace {

// Deeper than any tree the kit could have a reason to remove: a deeper one
// is left as it is, rather than hold a descriptor per level without end.
const int kDepthLimit = 64;
// Passes over one directory: its former owner could still add entries
// through a descriptor opened before it was closed to them, never after.
const int kPasses = 4;

std::string ErrorText(const std::string& what)
{
    return what + ": " + ErrnoText(errno);
}

bool RemoveBelow(int parent, const std::string& name, const struct stat& entry, int depth, std::string* problem);

// Removes every entry of the directory open on fd; true when it is empty.
bool Empty(int fd, int depth, std::string* problem)
{
    for (int pass = 0; pass < kPasses; ++pass) {
        const int listed = dup(fd);
        DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
        if (listing == nullptr) {
            if (listed >= 0) close(listed);
            *problem = ErrorText("не удалось прочитать директорию");
            return false;
        }
        rewinddir(listing);
        std::vector<std::string> names;
        while (const struct dirent* item = readdir(listing)) {
            const std::string name = item->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(listing);
        if (names.empty()) return true;
        for (const std::string& name : names) {
            struct stat info;
            if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                if (!RemoveBelow(fd, name, info, depth + 1, problem)) return false;
            } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
                *problem = ErrorText("не удалось удалить " + PrintableName(name));
                return false;
            }
        }
    }
    *problem = "в директорию всё ещё добавляются файлы";
    return false;
}

bool RemoveBelow(int parent, const std::string& name, const struct stat& entry, int depth, std::string* problem)
{
    if (depth > kDepthLimit) {
        *problem = "вложенность директорий больше " + std::to_string(kDepthLimit);
        return false;
    }
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || fstat(fd, &opened) != 0 || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) {
        if (fd >= 0) close(fd);
        *problem = PrintableName(name) + " заменена во время удаления";
        return false;
    }
    // Only root can take another user's directory over; any other user may
    // still remove it when it is empty, or holds only what its owner left
    // open to them, from a directory of their own.
    const bool mayTakeOver = geteuid() == 0 || opened.st_uid == geteuid();
    const bool closed = !mayTakeOver || (fchown(fd, geteuid(), getegid()) == 0 && fchmod(fd, 0700) == 0);
    if (!closed) *problem = ErrorText("не удалось закрыть директорию " + PrintableName(name));
    const bool emptied = closed && Empty(fd, depth, problem);
    close(fd);
    if (!emptied) return false;
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        *problem = ErrorText("не удалось удалить директорию " + PrintableName(name));
        return false;
    }
    return true;
}

}  // namespace

bool RemoveDirectoryTree(int parent, const std::string& name, const struct stat& entry, std::string* problem)
{
    return RemoveBelow(parent, name, entry, 0, problem);
}
