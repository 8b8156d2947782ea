#include "common/file_owner.h"

#include <cstdio>

#include "common/user_name.h"

std::string OwnerAndMode(const struct stat& info)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "0%o", static_cast<unsigned>(info.st_mode & 07777));
    return "владелец " + UserName(info.st_uid) + ", права " + mode;
}
