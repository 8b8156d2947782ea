// Who may own and write each file the kits read from the settings
// directory, as every start judges it: what every user's kit reads
// (env_vars.xml, each .logconf and .conf, tessik.xml, the CA file the
// settings name) is root's, and neither group nor others may write it; a
// user's own (tessik.<user>.xml) is root's or that user's, and no one else
// may write it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "settings_files.h"
#include "settings_trusted.h"

namespace qor_repair {

// Whether the kits read the file at name in the settings directory: every
// user's kit, or one user's.
bool IsReadByKits(const std::string& name);

// Whether every start takes the settings file at name (st) as it stands:
// false, *wanted saying whose it must be and who may write it, when the
// kits refuse it.
bool KitsTakeSettings(const std::string& name, const struct stat& st, std::string* wanted);

// Each file of the settings directory the kits read, and the CA file the
// settings name (trusted), that the kits refuse by its owner or mode,
// refused, left as it is: whoever may write it could steer root's start or
// another user's. root reads what it holds, then runs the command that
// makes it root's and closes it to others' writes.
void RefuseForeignSettings(const SettingsDirectory& settings, const std::vector<TrustedFile>& trusted);

}  // namespace qor_repair
