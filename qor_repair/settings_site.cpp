#include "settings_site.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "as_writer.h"
#include "common/repair_command.h"
#include "common/secret_setting.h"
#include "entry_aside.h"
#include "password_places.h"
#include "repair_lines.h"
#include "settings_document.h"
#include "settings_files.h"
#include "tool_settings_values.h"

namespace qor_repair {

namespace {

// The settings that hold the site's passwords.
constexpr const char* kSiteSettings[] = {"KeyPassword", "ProxyUserPass"};

bool IsSiteSetting(const std::string& name)
{
    return std::find(std::begin(kSiteSettings), std::end(kSiteSettings), name) != std::end(kSiteSettings);
}

// How a file holds the site's settings.
enum class SiteFile
{
    None,
    EnvVars,       // env_vars.xml itself, or a copy of it root kept
    ToolSettings,  // tessik.xml, or a user's tessik.<user>.xml
    PasswordFile,  // a file of root's named as a password's
};

// A file of root's that no one else may write: what it says is root's.
bool RootsOwn(const struct stat& st)
{
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// How the file at name (st) holds the site's settings: None for one that
// is not root's alone, whose words no one can vouch for.
SiteFile SiteFileOf(const std::string& name, const struct stat& st)
{
    const std::string kept = std::string(kEnvVars) + ".older-";
    if (!S_ISREG(st.st_mode) || !RootsOwn(st)) return SiteFile::None;
    if (name == kEnvVars || (name.compare(0, kept.size(), kept) == 0 && (st.st_mode & 077) == 0))
        return SiteFile::EnvVars;
    if (IsToolSettingsName(name)) return SiteFile::ToolSettings;
    return IsPasswordName(name) ? SiteFile::PasswordFile : SiteFile::None;
}

// Whether the passwords the file at name holds are the site's: those of
// root's settings and password files, never those of a register user's
// own tessik settings, whoever wrote them.
bool HoldsSitePasswords(SiteFile file, const std::string& name)
{
    return file != SiteFile::ToolSettings || name == "tessik.xml";
}

// A password file's first line, blanks around it left out.
std::string FirstLine(const std::string& data)
{
    const std::string line = data.substr(0, data.find('\n'));
    const size_t first = line.find_first_not_of(" \t\r\f\v");
    return first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t\r\f\v") + 1 - first);
}

// What the file holds of the site's settings (the settings of
// kSiteSettings, "password" for a password file's text), empty values
// left out: each setting's name, then its value.
std::vector<std::string> SiteValues(SiteFile file, const std::string& data)
{
    if (file == SiteFile::PasswordFile)
        return KeptValueWords({{"password", FirstLine(data)}}, [](const std::string&) { return true; });
    return KeptValueWords(file == SiteFile::EnvVars ? ReadSettingsDocument(data).attributes : InitValues(data),
                          IsSiteSetting);
}

// password added to passwords unless a file before held it; said as not
// sought when it is too short to be told from other words.
void AddPassword(std::vector<SitePassword>* passwords, SitePassword password)
{
    for (const SitePassword& added : *passwords)
        if (added.value == password.value) return;
    if (password.value.size() < kLeastSoughtPassword)
        Say("the site's " + password.source + " has fewer than " + std::to_string(kLeastSoughtPassword) +
            " characters: not looked for in the files others may read (a word that short stands in any of them)");
    passwords->push_back(std::move(password));
}

// Whether password is too short to be sought.
bool Unsought(const SitePassword& password)
{
    return password.value.size() < kLeastSoughtPassword;
}

}  // namespace

SiteSettings ReadSiteSettings(const SettingsDirectory& settings)
{
    SiteSettings site;
    for (const std::string& name : SortedNames(settings.fd, settings.path)) {
        struct stat st;
        if (!LstatAt(settings.fd, name, &st)) continue;
        const SiteFile file = SiteFileOf(name, st);
        if (file == SiteFile::None) continue;
        const std::string path = settings.path + "/" + name;
        std::vector<std::string> said;
        try {
            said = SettingsWordsAsWriter(settings, name, st,
                                         [&](const std::string& data) { return SiteValues(file, data); });
        } catch (const Refused&) {
            continue;
        } catch (const SystemFailure&) {
            continue;
        }
        if (HoldsSitePasswords(file, name))
            for (size_t i = 0; i + 1 < said.size(); i += 2)
                AddPassword(&site.passwords, SitePassword{name, said[i] + " from " + RepairWord(path), said[i + 1]});
    }
    site.passwords.erase(std::remove_if(site.passwords.begin(), site.passwords.end(), Unsought), site.passwords.end());
    return site;
}

}  // namespace qor_repair
