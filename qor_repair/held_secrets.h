// Where a settings file, parsed or not, holds a value the kit never shows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings_files.h"
#include "settings_site.h"

namespace qor_repair {

// What the file at name, holding data, holds that the kit never shows, read
// as the kit reads that file (reading: ReadingOf its name, or Certificates
// for a file a setting names as such), its text as SettingsText gives it:
// - a .logconf as log4cplus reads its properties: a logger's, the root
//   logger's, an additivity line, an appender's and every other property
//   of log4cplus's own carry levels, appender names, classes, patterns and
//   files (no appender log4cplus or the kit makes reads a password); only
//   a property outside them, which fills "${name}" in theirs, with a value
//   under a password's name (IsPasswordName) holds one; a comment is none;
// - a .conf as the kit reads the profile's: a line "Name=value"
//   (ReadConfigLine) under a password's name, not a comment;
// - a CA file or CRL as the TLS library reads it: its blocks alone, the text
//   around them none;
// - anything else as any settings file: (what the kit reads of a
//   declaration, as it ends one, passed over) a secret's attribute
//   (IsSecretSetting) with a value, anywhere, a URL setting's attribute
//   (IsUrlSetting) whose URL holds a password (PasswordsInUrl), a
//   password's or PIN's element with text (another name in angle brackets
//   is as likely a placeholder), or a line "Name=value", as the kit reads
//   one (ReadConfigLine, in its pieces), whose name, whole or its last word
//   ("export QOR_KEY_PASS"), may be a mistyped password's (MayBePassword)
//   with a value; in a comment, the comment. A file named as a password's
//   (register1.pass) holding nothing of those holds its text.
// In any of them, a password of the site's from another file, standing as
// a word of its own (FindPasswordWord) on a line where nothing else is
// found, said with where it comes from ("the site's KeyPassword from /etc/qor/env_vars.xml on line
// 3"), and a private key (ReadKeyMaterial), whatever the file's name; its
// certificates hold nothing, and what stands around them is read as text.
// Each said by the line it starts on, never with its value, a name that
// holds more than letters, digits, blanks and "_.-:" in double quotes
// (Quoted), in the order they stand: the first few, then how many more.
// Refused when its text cannot be read.
std::vector<std::string> HeldSecrets(const std::string& name, const std::string& data, SettingsReading reading,
                                     const std::vector<SitePassword>& sitePasswords);

// The attributes (name, value) of a file every register user's kit reads
// that hold a password, each said by its name and where, never with a
// value: a URL setting's (IsUrlSetting) whose URL holds one, whatever it
// is ("the attribute EchoURL holds a password in its URL's
// user:password@", "… in its URL's query parameter pwd"); else any whose
// value holds a password of the site's as a word of its own
// (FindPasswordWord), as it stands or with a URL's "%" escapes decoded,
// said with where it comes from ("the attribute Location holds the site's
// ProxyUserPass from /etc/qor/env_vars.xml in its value").
std::vector<std::string> PasswordsIn(const std::vector<std::pair<std::string, std::string>>& attributes,
                                     const std::vector<SitePassword>& sitePasswords);

}  // namespace qor_repair
