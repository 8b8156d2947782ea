#include "common/file_owner.h"

#include <cstdio>

#include "common/kit_entry.h"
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

std::string OwnerAndMode(const struct stat& info)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "0%o", static_cast<unsigned>(info.st_mode & 07777));
    return "владелец " + UserName(info.st_uid) + ", права " + mode;
}

bool IsOwnRegularFile(const struct stat& info, std::string* problem)
{
    return IsSingleRegularFile(info, IsOwn(info), problem);
}

bool IsDirectoryOwnersRegularFile(const struct stat& info, uid_t directoryOwner, std::string* problem)
{
    return IsSingleRegularFile(info, info.st_uid == directoryOwner || IsOwn(info), problem);
}
