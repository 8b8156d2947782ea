// env_vars.xml, which every register user's kit reads, moved out of the
// older layout: no one user's secrets left in what all of them read.
#pragma once

#include <string>
#include <vector>

#include "repair_targets.h"
#include "settings_files.h"
#include "settings_site.h"

namespace qor_repair {

// env_vars.xml: root's, 0644, with only the root element's attributes the
// kit shows (but one user's key) and its empty passwords, the rest taken
// out, names and all, its text as it was kept for root, however many
// register users the move names: it is never handed to one of them. On a
// move naming one, the key's path and passwords tessik reads go to that
// user's own tessik.<user>.xml (root writes it, the user's, 0600), where it
// lacks them. What every kit reads comes from root's text alone: a user's
// file (an earlier move's handover) is set aside whole by a rename, its
// inode as it was whatever other names it has, and the newest copy the move
// kept for root written anew in its place (none kept: refused, nothing left
// at the name); a file of root's others may write is refused, left as it
// is. A new file either way: others may hold the old one open. A value it
// would keep that holds a password (a URL's user:password@ or a query's
// password, whatever it is; one of the site's passwords anywhere) refuses
// it, left as it is. Each thing done said; what
// cannot be refused.
void MoveEnvVars(const SettingsDirectory& settings, const std::vector<RepairUser>& users,
                 const std::vector<SitePassword>& passwords);

}  // namespace qor_repair
