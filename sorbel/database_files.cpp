#include "database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/directory_walk.h"
#include "common/file_owner.h"
#include "common/remove_tree.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/system_text.h"

namespace sorbel {

int OpenDirectoryOf(const std::string& path, std::string* error)
{
    std::string problem;
    const int directory = OpenOwnDirectory(DirectoryOf(path), &problem);
    if (directory < 0) *error = "файл базы данных " + PrintableName(path) + " не открыт: директория " + problem;
    return directory;
}

FileState TakeDatabaseFile(int directory, const std::string& path, bool make, std::string* error)
{
    const std::string name = GetFileName(path.c_str());
    int fd = -1;
    if (make) {
        fd = openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The umask may have taken bits away, never added them: 0600 is exact.
        if (fd >= 0 && fchmod(fd, 0600) != 0) {
            *error = "не удалось задать права файла базы данных " + PrintableName(path) + ": " + ErrnoText(errno);
            close(fd);
            return FileState::Refused;
        }
        if (fd < 0 && errno != EEXIST) {
            *error = "не удалось создать файл базы данных " + PrintableName(path) + ": " + ErrnoText(errno);
            return FileState::Refused;
        }
    }
    // O_PATH reads the entry itself, whatever it is and whatever its mode.
    if (fd < 0) fd = openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    const bool known = fd >= 0 && fstat(fd, &info) == 0;
    const int failure = errno;
    if (fd >= 0) close(fd);
    if (!known) {
        if (failure == ENOENT) return FileState::Missing;
        *error = "не удалось открыть файл базы данных " + PrintableName(path) + ": " + ErrnoText(failure);
        return FileState::Refused;
    }
    std::string problem;
    if (!IsOwnRegularFile(info, &problem, false)) {
        *error = "файл базы данных " + PrintableName(path) + " не открыт: " + problem;
        return FileState::Refused;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *error = "файл базы данных " + PrintableName(path) + " не открыт: доступен на запись группе или остальным (" +
                 OwnerAndMode(info) + ")";
        return FileState::Refused;
    }
    return FileState::Own;
}

namespace {

// What the store refuses in a file of the effective user's; empty when it
// takes it.
std::string OwnFileRefusal(const struct stat& info)
{
    if (info.st_nlink != 1) return "у файла несколько жёстких ссылок";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "доступен на запись группе или остальным";
    return "";
}

const char* KindOf(const struct stat& entry)
{
    return S_ISLNK(entry.st_mode)   ? "символическая ссылка, "
           : S_ISDIR(entry.st_mode) ? "директория, "
           : S_ISREG(entry.st_mode) ? ""
                                    : "не обычный файл, ";
}

}  // namespace

bool RemoveStrayCompanion(int directory, const std::string& path, RemovalDeadline until, std::string* removed,
                          std::string* error)
{
    struct stat folder;
    if (fstat(directory, &folder) != 0 || folder.st_uid != geteuid()) return true;
    const std::string name = GetFileName(path.c_str());
    struct stat entry;
    if (fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return true;
    const bool own = entry.st_uid == geteuid();
    const std::string refusal = own && S_ISREG(entry.st_mode) ? OwnFileRefusal(entry) : "";
    if (own && refusal.empty()) return true;
    const std::string whose = own ? "" : " другого пользователя";
    std::string aside;
    if (S_ISDIR(entry.st_mode)) {
        if (geteuid() != 0) return true;
        std::string said;
        const TreeRemoval removal = RemoveDirectoryTree(directory, name, entry, until, &said);
        if (removal == TreeRemoval::Stays) {
            *error = "не удалось удалить директорию " + PrintableName(path) + whose + " (" + OwnerAndMode(entry) +
                     "): " + said;
            return false;
        }
        if (removal == TreeRemoval::SetAside) aside = "; директория " + said;
    } else if (unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT) {
        // Only this name goes. Should it name another file by now, that is no
        // file of ours alone: in our sticky or closed directory no other user
        // can rename an entry of ours, and a link made to a file of ours
        // leaves the file its own name.
        *error = "не удалось удалить файл базы данных " + PrintableName(path) + whose + " (" + OwnerAndMode(entry) +
                 "): " + ErrnoText(errno);
        return false;
    }
    *removed = "Файл базы данных " + PrintableName(path) + whose + " удалён без чтения (" +
               (own ? refusal + ", " : std::string(KindOf(entry))) + OwnerAndMode(entry) + ")" + aside;
    return true;
}

}  // namespace sorbel
