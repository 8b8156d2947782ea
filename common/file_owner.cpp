#include "common/file_owner.h"

#include <unistd.h>

#include <cstdio>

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

bool IsOwnRegularFile(const struct stat& info, std::string* problem, bool rootToo)
{
    if (S_ISLNK(info.st_mode))
        *problem = "символическая ссылка";
    else if (!S_ISREG(info.st_mode))
        *problem = "не обычный файл";
    else if (info.st_nlink != 1)
        *problem = "у файла несколько жёстких ссылок";
    else if (rootToo ? !IsOwnUserOrRoot(info.st_uid) : info.st_uid != geteuid())
        *problem = "принадлежит другому пользователю";
    else
        return true;
    *problem += " (" + OwnerAndMode(info) + ")";
    return false;
}
