#include "common/file_owner.h"

#include <unistd.h>

#include <cstdio>

#include "common/user_name.h"

namespace {

// Whether info is a regular file with one link whose owner the caller
// accepts; *problem says why not otherwise.
bool IsSingleRegularFile(const struct stat& info, bool ownerAccepted, std::string* problem)
{
    if (S_ISLNK(info.st_mode))
        *problem = "символическая ссылка";
    else if (!S_ISREG(info.st_mode))
        *problem = "не обычный файл";
    else if (info.st_nlink != 1)
        *problem = "у файла несколько жёстких ссылок";
    else if (!ownerAccepted)
        *problem = "принадлежит другому пользователю";
    else
        return true;
    *problem += " (" + OwnerAndMode(info) + ")";
    return false;
}

}  // namespace

bool IsOwnUserOrRoot(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

std::string OwnerAndMode(const struct stat& info)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "0%o", static_cast<unsigned>(info.st_mode & 07777));
    return "владелец " + UserName(info.st_uid) + ", права " + mode;
}

bool IsOwnRegularFile(const struct stat& info, std::string* problem, bool rootToo)
{
    return IsSingleRegularFile(info, rootToo ? IsOwnUserOrRoot(info.st_uid) : info.st_uid == geteuid(), problem);
}

bool IsRegularFileOf(const struct stat& info, uid_t owner, std::string* problem)
{
    return IsSingleRegularFile(info, info.st_uid == owner || info.st_uid == geteuid(), problem);
}
