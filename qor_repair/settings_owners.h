// Who may own and write each file the kits read from the settings
// directory, by the settings table every start judges them by
// (settings_rules.h): what every user's kit reads (each .logconf and .conf,
// tessik.xml; env_vars.xml, which env_vars_move.h puts right) is root's,
// and neither group nor others may write it; a user's own
// (tessik.<user>.xml) is root's or that user's, and no one else may write
// it. What another could have written is never made trusted by a command:
// it is set aside whole, and root's own text put at its name where the move
// has it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "settings_files.h"

namespace qor_repair {

// Whether the kits read the file at name in the settings directory: every
// user's kit, or one user's.
bool IsReadByKits(const std::string& name);

// Whether every start takes the settings file at name (st) as it stands:
// an owner its kind takes, closed to others' writes.
bool KitsTakeSettings(const std::string& name, const struct stat& st);

// Each file of the settings directory the kits read (but env_vars.xml)
// whose owner its kind does not take (a .logconf, a .conf or tessik.xml
// not root's; tessik.<user>.xml neither root's nor that user's, a user
// named by name or as uid:N alike) set aside whole by a rename, its inode,
// owner, mode and links as they were, and said: root's own text is written
// at the name where the move has it (the install's example of a .logconf;
// for qor.conf, the VAR that gives profileRoot), root's, 0644; else the
// refusal says that root writes it anew (tessik's settings as the README's
// step 6 does).
void SetAsideForeignSettings(const SettingsDirectory& settings, const std::string& profileRoot);

// Each file of the settings directory the kits read (but env_vars.xml)
// whose owner its kind takes but that group or others may write, refused,
// left as it is: root reads what it holds, then runs the command that
// closes it to their writes (with its user's rights, for a user's own).
void RefuseOpenSettings(const SettingsDirectory& settings);

}  // namespace qor_repair
