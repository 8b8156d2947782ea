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

// Every other regular file there that group or others may read (a copy an
// editor or root left: env_vars.xml.bak, tessik.xml.orig), the properties
// every kit reads aside, refused when it holds a value the kit never shows
// (HeldSecrets: key files by their content hold none), or when it cannot
// be opened or its text read, with what it holds and what closes it: no
// program reads such a copy, so chmod; one with other hard links is not
// changed through them.
void RefuseReadableSecrets(const SettingsDirectory& settings);

}  // namespace qor_repair
