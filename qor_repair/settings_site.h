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

// A password of the site's: the name of the file in the settings directory
// that holds it, where it comes from, as a line says it ("KeyPassword from
// /etc/qor/env_vars.xml", "password from /etc/qor/register1.pass"), and its
// value.
struct SitePassword
{
    std::string file;
    std::string source;
    std::string value;
};

struct SiteSettings
{
    std::vector<SitePassword> passwords;
};

// The site's settings as the move finds them before it takes anything out,
// each file read as the kit reads it, with its owner's rights: env_vars.xml,
// the copies of it the move kept for root (root's, 0600) and the Init
// element of each of tessik's settings files. Only files of root's that no
// one else may write say anything: a password a user wrote is no word
// every file others read is judged by, and a path a user wrote is no file
// every kit trusts. Passwords (each value once, said by the first file, in
// the order of their names) from env_vars.xml, its copies, root's
// tessik.xml and root's password files (named as a password's,
// register1.pass: their first line, as OpenSSL's "file:" reads a pass
// phrase), never from a register user's tessik.<user>.xml, which is judged
// for its own; one shorter than kLeastSoughtPassword is said as not sought.
// A file that cannot be read gives nothing: what the move does with it says
// why.
SiteSettings ReadSiteSettings(const SettingsDirectory& settings);

}  // namespace qor_repair
