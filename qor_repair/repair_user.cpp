/*
 * Turns a name, a "uid:" text or a bare user id into a RepairUser, taking the group from the
 * password database.
 */
#include "repair_user.h"

#include <pwd.h>

#include <fstream>

#include "common/user_name.h"

namespace qor_repair {

namespace {

// The kernel's own default, where its setting cannot be read.
constexpr gid_t kDefaultOverflowGroup = 65534;

gid_t OverflowGroup()
{
    std::ifstream setting("/proc/sys/kernel/overflowgid");
    unsigned long group = 0;
    // The highest value is refused because calls such as chown read it as "leave the group
    // unchanged".
    if (setting >> group && group < static_cast<gid_t>(-1)) return static_cast<gid_t>(group);
    return kDefaultOverflowGroup;
}

}  // namespace

bool FindUser(const std::string& text, RepairUser* user)
{
    uid_t uid = 0;
    // Tried first, so text that reads as a user id is not looked up as a name.
    if (ReadUserId(text, &uid)) {
        *user = UserWithId(uid);
        return true;
    }
    const passwd* entry = getpwnam(text.c_str());
    if (entry == nullptr) return false;
    *user = RepairUser{UserName(entry->pw_uid), entry->pw_uid, entry->pw_gid};
    return true;
}

RepairUser UserWithId(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return RepairUser{UserName(uid), uid, entry != nullptr ? entry->pw_gid : OverflowGroup()};
}

}  // namespace qor_repair
