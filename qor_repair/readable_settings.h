// The settings files group or others may read: none may hold a value the
// kit never shows.
#pragma once

#include <vector>

#include "settings_files.h"
#include "settings_site.h"
#include "settings_trusted.h"

namespace qor_repair {

// tessik's settings files hold the key's password: one group or others may
// read that holds a value the kit never shows (HeldSecrets, the site's
// passwords among them) is closed to them, its owner
// kept. One that cannot be opened (another's lease on it), too large to
// read or whose text cannot be read (HeldSecrets), or with other hard links
// (another's name for it may be outside the site), is refused, and what puts
// it right said.
void CloseToolSettings(const SettingsDirectory& settings, const std::vector<SitePassword>& passwords);

// Deny by default: every other regular file there that group or others may
// read (a copy an editor or root left: env_vars.xml.bak, tessik.xml.orig;
// a key; a file of any name or shape) is refused unless it holds
// certificates alone, is a .conf or .logconf every kit reads, or is a CA
// file or CRL root's settings name (trusted, by its inode: certificates and
// revocation lists, the text around them RFC 7468's), holding none of the
// values the kit never shows (HeldSecrets as the kit reads that file, the
// site's passwords among them). One of those every kit reads that does is
// refused, to have them taken out, with no command: closing it would stop
// every kit. Any other is refused with what it holds where it says so, or
// when it cannot be opened or its text read, and the chmod that closes it:
// no program reads such a file as its settings. One with other hard links
// is not changed through them. A directory group or others may open there
// is refused too, not walked.
void RefuseReadableSecrets(const SettingsDirectory& settings, const std::vector<SitePassword>& passwords,
                           const std::vector<TrustedFile>& trusted);

}  // namespace qor_repair
