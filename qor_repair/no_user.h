// The ids a reading of bytes no one can vouch for runs with: a user and a
// group that are no one's at the site, own nothing there and run nothing
// else, so that whatever those bytes make the reading do reaches no user's
// files or processes, root's included. Nothing is installed for them.
#pragma once

#include <sys/types.h>

namespace qor_repair {

// The range they are picked from: systemd's for the dynamic users of
// services, which no site's users or groups take. An id of it that is in
// use has an entry in the databases (nss-systemd) or a process running.
constexpr uid_t kNoUserFirst = 61184;
constexpr uid_t kNoUserLast = 65519;

// An id of that range, from its top down, that neither the password nor
// the group database has and that no process runs with (as any of its user
// or group ids) as it is picked: the user and group id of no user. Refused
// when the range holds none.
uid_t NoUserId();

}  // namespace qor_repair
