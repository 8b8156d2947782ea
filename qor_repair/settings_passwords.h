// The site's passwords, as the settings being moved hold them: no file
// others may read holds one, whatever its reading.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qor_repair {

struct SettingsDirectory;

// A password of the site's: the setting that holds it (KeyPassword,
// ProxyUserPass) and its value.
using SitePassword = std::pair<std::string, std::string>;

// The key's and the proxy's passwords (not empty) in env_vars.xml, in the
// copies of it the move kept for root (root's, 0600), and in the Init
// element of each of tessik's settings files, each read as the kit reads
// it, with its owner's rights. A file that cannot be read gives none: what
// the move does with it says why.
std::vector<SitePassword> SitePasswords(const SettingsDirectory& settings);

}  // namespace qor_repair
