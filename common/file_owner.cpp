#include "common/file_owner.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool IsOwnUserOrRoot(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

std::string OwnerAndMode(const struct stat& info)
{
    char text[64];
    std::snprintf(text, sizeof text, "владелец %u, права 0%o", static_cast<unsigned>(info.st_uid),
                  static_cast<unsigned>(info.st_mode & 07777));
    return text;
}

bool IsOwnRegularFile(const struct stat& info, std::string* problem)
{
    if (S_ISLNK(info.st_mode))
        *problem = "символическая ссылка";
    else if (!S_ISREG(info.st_mode))
        *problem = "не обычный файл";
    else if (info.st_nlink != 1)
        *problem = "у файла несколько жёстких ссылок";
    else if (!IsOwnUserOrRoot(info.st_uid))
        *problem = "принадлежит другому пользователю";
    else
        return true;
    *problem += " (" + OwnerAndMode(info) + ")";
    return false;
}

bool IsOwnDirectory(const std::string& path, std::string* problem)
{
    struct stat entry;
    struct stat target;
    if (lstat(path.c_str(), &entry) != 0 || stat(path.c_str(), &target) != 0) {
        *problem = std::strerror(errno);
        return false;
    }
    if (!IsOwnUserOrRoot(entry.st_uid)) {
        *problem = "принадлежит другому пользователю (" + OwnerAndMode(entry) + ")";
        return false;
    }
    if (!S_ISDIR(target.st_mode)) {
        *problem = "не директория (" + OwnerAndMode(target) + ")";
        return false;
    }
    if (!IsOwnUserOrRoot(target.st_uid)) {
        *problem = "принадлежит другому пользователю (" + OwnerAndMode(target) + ")";
        return false;
    }
    return true;
}
