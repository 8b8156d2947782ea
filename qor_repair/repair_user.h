// The users a run names, as the kit prints them (UserName): by name, or
// "uid:" and the user id, for which the password database may hold no
// entry at all.
#pragma once

#include <sys/types.h>

#include <string>

#include "repair_targets.h"

namespace qor_repair {

// The user text names as the kit prints its user: "uid:" and a user id
// (ReadUserId), whether or not the password database has it; otherwise a
// user's name. Named as the kit names it, so that its log directory is the
// one its kit logs to. false when text names no user.
bool FindUser(const std::string& text, RepairUser* user);

// The user with user id uid, named as the kit names it. Its group is the
// one its entry gives; with no entry it has none of its own, and what is
// made for it or read with its rights takes the group that stands for no
// group (the kernel's overflow group, nogroup): never root's, nor the
// group of its number, which may be another's.
RepairUser UserWithId(uid_t uid);

}  // namespace qor_repair
