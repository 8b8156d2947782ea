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


std::string WhyNotOwnFile(const struct stat& info, bool rootToo)
{
    const char* why = nullptr;
    if (S_ISLNK(info.st_mode))
        why = "символическая ссылка";
    else if (!S_ISREG(info.st_mode))
        why = "не обычный файл";
    else if (info.st_nlink != 1)
        why = "у файла несколько жёстких ссылок";
    else if (rootToo ? !IsOwnUserOrRoot(info.st_uid) : info.st_uid != geteuid())
        why = "принадлежит другому пользователю";
    return why == nullptr ? std::string() : std::string(why) + " (" + OwnerAndMode(info) + ")";
}
