// The settings files group or others may read: none may hold a value the
// kit never shows.
#pragma once

#include "settings_files.h"

namespace qor_repair {

// tessik's settings files hold the key's password: one group or others may
// read that holds a value the kit never shows is closed to them, its owner
// kept. One that cannot be opened (another's lease on it), too large to
// read or whose text cannot be read (HeldSecrets), or with other hard links
// (another's name for it may be outside the site), is refused, and what puts
// it right said.
void CloseToolSettings(const SettingsDirectory& settings);

// Deny by default: every other regular file there that group or others may
// read (a copy an editor or root left: env_vars.xml.bak, tessik.xml.orig;
// a key; a file of any name or shape) is refused unless it holds
// certificates alone, or is a .conf or .logconf every kit reads holding
// none of those values (one that does is refused, to have them taken
// out: closing it would stop every kit), with what it holds
// the kit never shows (HeldSecrets) where it says so, or when it cannot be
// opened or its text read, and the chmod that closes it: no program reads
// such a file as its settings. One with other hard links is not changed
// through them. A directory group or others may open there is refused
// too, not walked.
void RefuseReadableSecrets(const SettingsDirectory& settings);

}  // namespace qor_repair
