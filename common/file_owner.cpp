#include "common/file_owner.h"

#include <cstdio>

#include "common/user_name.h"

std::string OwnerAndMode(const struct stat& info)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "0%o", static_cast<unsigned>(info.st_mode & 07777));
    const std::string owner = "владелец " + UserName(info.st_uid) + ", права " + mode;
    // Another name of it may be another terminal's or another user's.
    if (!S_ISREG(info.st_mode) || info.st_nlink < 2) return owner;
    return owner + ", жёстких ссылок: " + std::to_string(static_cast<unsigned long long>(info.st_nlink));
}
