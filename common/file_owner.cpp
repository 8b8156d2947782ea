#include "common/file_owner.h"

#include <cstdio>

#include "common/kit_entry.h"
#include "common/user_name.h"

namespace {

// Whether info is a regular file with one link whose owner the caller
// accepts; *problem says why not otherwise, in the door's one wording.
bool IsSingleRegularFile(const struct stat& info, bool ownerAccepted, std::string* problem)
{
    if (S_ISREG(info.st_mode) && info.st_nlink == 1 && ownerAccepted) return true;
    *problem = EntryProblem(info, S_IFREG);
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
