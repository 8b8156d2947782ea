// The text of a settings file as the repair reads it for what it holds.
#pragma once

#include <string>

namespace qor_repair {

// data as UTF-8: UTF-16 with a byte order mark (an editor's "Unicode")
// converted by the kit's converter, the mark left out; anything else as it
// stands. Refused when the mark says UTF-16 and the bytes after it are not.
std::string SettingsText(const std::string& data);

}  // namespace qor_repair
