// Where a settings file, parsed or not, holds a value the kit never shows.
#pragma once

#include <string>
#include <vector>

namespace qor_repair {

// What the file at name, holding data, holds that the kit never shows, read
// as the kit reads a settings file: its text as SettingsText gives it (what
// the kit reads of a declaration, as it ends one, passed over), in which a
// secret's attribute (IsSecretSetting) with a value, anywhere, a password's
// or PIN's element with text (another name in angle brackets is as likely a
// placeholder), or a line "Name=value", as the kit reads one
// (ReadConfigLine, in its pieces), whose name, whole or its last word
// ("export QOR_KEY_PASS"), is said to hold a password (MayBePassword) with
// a value; in a comment, the comment. A file named as a password's
// (register1.pass) holding nothing of those holds its text. A private key
// (ReadKeyMaterial), whatever the file's name, is held; its certificates
// hold nothing, and what stands around them is read as text. Each said by the
// line it starts on, never with its value, in the order they stand: the
// first few, then how many more. Refused when its text cannot be read.
std::vector<std::string> HeldSecrets(const std::string& name, const std::string& data);

}  // namespace qor_repair
