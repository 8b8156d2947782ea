// What the site's settings hold that the move judges other files by: the
// site's passwords, which no file others may read holds, whatever its
// reading. (The files the settings name for the kit to trust:
// settings_trusted.h.)
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qor_repair {

struct SettingsDirectory;

// A password of the site's: the setting that holds it (KeyPassword,
// ProxyUserPass) and its value.
using SitePassword = std::pair<std::string, std::string>;

struct SiteSettings
{
    std::vector<SitePassword> passwords;
};

// The site's settings as the move finds them before it takes anything out,
// each file read as the kit reads it, with its owner's rights: env_vars.xml,
// the copies of it the move kept for root (root's, 0600) and the Init
// element of each of tessik's settings files. Passwords (not empty) from
// any of them. A file that cannot be read gives nothing: what the move
// does with it says why.
SiteSettings ReadSiteSettings(const SettingsDirectory& settings);

}  // namespace qor_repair
