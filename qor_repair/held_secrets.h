// Where a settings file, parsed or not, holds a value the kit never shows.
#pragma once

#include <string>
#include <vector>

namespace qor_repair {

// What in data holds a value the kit never shows: a secret's attribute
// (IsSecretSetting) with a value, anywhere, or a password's or PIN's
// element with text (another name in angle brackets is as likely a
// placeholder); in a comment, the comment. Each said by the line it starts
// on, never with its value, in the order they stand: the first few, then
// how many more.
std::vector<std::string> HeldSecrets(const std::string& data);

}  // namespace qor_repair
