#include "terminal_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/file_owner.h"
#include "common/printable_name.h"
#include "common/remove_tree.h"
#include "common/same_file.h"
#include "common/system_text.h"
#include "log_levels.h"
#include "log_message.h"

namespace loyalty {

namespace {

using ulmarsh::CLogMessage;
using ulmarsh::LOG_INF;
using ulmarsh::LOG_WAR;

// The kit makes its tree two levels deep; what lies deeper than this is
// looked at no further, rather than hold a descriptor per level.
constexpr int kDepthLimit = 16;

// The names in the directory open on fd, "." and ".." left out.
std::vector<std::string> NamesIn(int fd)
{
    std::vector<std::string> names;
    const int listed = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        if (listed >= 0) close(listed);
        return names;
    }
    while (const struct dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

// Removes another user's entry name, which info describes, from the
// directory open on fd, with a WAR line either way.
void RemoveOthersEntry(int fd, const std::string& name, const std::string& path, const struct stat& info,
                       RemovalDeadline until, const log4cplus::Logger& logger)
{
    std::string problem;
    bool removed = false;
    if (S_ISDIR(info.st_mode)) {
        // Set aside, the name is free and what is left the kit's own: the
        // next start goes on removing it.
        const TreeRemoval removal = RemoveDirectoryTree(fd, name, info, until, &problem);
        removed = removal != TreeRemoval::Stays;
        if (removal == TreeRemoval::SetAside)
            problem = "; директория " + problem;
        else if (removed)
            problem.clear();
    } else {
        removed = unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT;
        if (!removed) problem = ErrnoText(errno);
    }
    const std::string entry = "Запись " + PrintableName(path) + " другого пользователя (" +
                              (S_ISDIR(info.st_mode) ? "директория, " : "") + OwnerAndMode(info) + ")";
    if (removed)
        CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
            .Write("%s удалена из директории профиля%s", entry.c_str(), problem.c_str());
    else
        CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
            .Write("%s не удалось удалить из директории профиля: %s", entry.c_str(), problem.c_str());
}

void Clear(int fd, const std::string& path, int depth, RemovalDeadline until, const log4cplus::Logger& logger)
{
    NarrowTerminalDirectory(fd, path, logger);
    std::string left;
    if (!RemoveSetAside(fd, until, &left))
        CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
            .Write("В директории %s осталось отложенное к удалению: %s", PrintableName(path).c_str(), left.c_str());
    for (const std::string& name : NamesIn(fd)) {
        const std::string entry = path + "/" + name;
        struct stat info;
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!IsOwnUserOrRoot(info.st_uid)) {
            RemoveOthersEntry(fd, name, entry, info, until, logger);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) continue;
        if (depth >= kDepthLimit) {
            CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
                .Write("Директория %s не просмотрена: вложенность больше %d", PrintableName(entry).c_str(),
                       kDepthLimit);
            continue;
        }
        const int below = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened;
        if (below >= 0 && fstat(below, &opened) == 0 && SameFile(opened, info))
            Clear(below, entry, depth + 1, until, logger);
        if (below >= 0) close(below);
    }
}

}  // namespace

void NarrowTerminalDirectory(int fd, const std::string& path, const log4cplus::Logger& logger)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) return;
    const mode_t mode = info.st_mode & 07777;
    if ((mode & ~kTerminalDirectoryMode) == 0) return;
    if (fchmod(fd, kTerminalDirectoryMode) != 0) return;
    CLogMessage(logger, LOG_INF, __FILE__, __LINE__)
        .Write("Директория профиля %s закрыта для других пользователей: права 0%o заменены на 0%o",
               PrintableName(path).c_str(), static_cast<unsigned>(mode), static_cast<unsigned>(kTerminalDirectoryMode));
}

void ClearTerminalTree(int fd, const std::string& path, const log4cplus::Logger& logger)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) return;
    Clear(fd, path, 0, RemovalBound(), logger);
}

}  // namespace loyalty
