#include "settings_owners.h"

#include <pwd.h>

#include "common/repair_command.h"
#include "repair_lines.h"
#include "settings_commands.h"

namespace qor_repair {

namespace {

const char kClosed[] = "neither group nor others may write it";

// The user whose own tessik.<user>.xml is at name, or empty.
std::string SettingsUser(const std::string& name)
{
    const std::string start = "tessik.";
    const std::string end = ".xml";
    if (name == "tessik.xml" || !IsToolSettingsName(name)) return "";
    return name.substr(start.size(), name.size() - start.size() - end.size());
}

// Whether st's owner may own the file: root, or owner (when not empty).
bool OwnerTaken(const struct stat& st, const std::string& owner)
{
    const struct passwd* user = owner.empty() ? nullptr : getpwnam(owner.c_str());
    return st.st_uid == 0 || (user != nullptr && user->pw_uid == st.st_uid);
}

// Whose the file of owner's (empty: every user's kit reads it) must be, and
// who may write it, as a line says it.
std::string OwnerWanted(const std::string& owner)
{
    if (owner.empty()) return std::string("every user's kit reads it: it must be root's, and ") + kClosed;
    return "it is " + owner + "'s settings: it must be root's or " + owner + "'s, and " + kClosed;
}

// The command that makes the file at path (st) root's and closes it to
// others' writes; its owner kept where the kits take it.
std::string OwnersCommand(const std::string& path, const struct stat& st, bool owned)
{
    const std::string word = CommandWord(path);
    std::string command = owned ? "" : "chown root: " + word;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) command += (command.empty() ? "" : " && ") + ("chmod go-w " + word);
    return command;
}

void RefuseAsItStands(const std::string& path, const struct stat& st, const std::string& wanted, bool owned)
{
    Refuse(RepairWord(path) + " (" + Described(st) + "): " + wanted +
               "; each start refuses it: left as it is; root reads what it holds, runs the command, then runs "
               "the move again",
           OwnersCommand(path, st, owned), ": ");
}

}  // namespace

bool IsReadByKits(const std::string& name)
{
    return name == kEnvVars || IsLogconfName(name) || ReadingOf(name) == SettingsReading::ConfigLines ||
           IsToolSettingsName(name);
}

bool KitsTakeSettings(const std::string& name, const struct stat& st, std::string* wanted)
{
    const std::string owner = SettingsUser(name);
    if (OwnerTaken(st, owner) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    *wanted = OwnerWanted(owner);
    return false;
}

void RefuseForeignSettings(const SettingsDirectory& settings, const std::vector<TrustedFile>& trusted)
{
    ForEachSettingsFile(settings, IsReadByKits, [&](const std::string& name, const struct stat& st) {
        std::string wanted;
        if (!KitsTakeSettings(name, st, &wanted))
            RefuseAsItStands(settings.path + "/" + name, st, wanted, OwnerTaken(st, SettingsUser(name)));
    });
    for (const TrustedFile& file : trusted) {
        // The key file is one user's: the key files' step judges it.
        if (file.setting != "CertFilePath" || file.st.st_uid == 0) continue;
        EachRefusedAlone([&] {
            RefuseAsItStands(file.path, file.st,
                             "CertFilePath names it: every user's kit trusts the CA file, so it must be root's, and " +
                                 std::string(kClosed),
                             false);
        });
    }
}

}  // namespace qor_repair
