#include "settings_owners.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "common/repair_command.h"
#include "common/settings_rules.h"
#include "common/user_name.h"
#include "entry_aside.h"
#include "profile_walk.h"
#include "repair_lines.h"
#include "repair_user.h"

namespace qor_repair {

namespace {

// The kind a settings file at name is, as the kits read it, and whose it
// is: every user's kit's (root's alone), or one user's own.
struct SettingsName
{
    EntryName kind = EntryName::SharedSettings;
    RepairUser user{"root", 0, 0};
};

// What name is among the files the kits read: false for env_vars.xml,
// which its own step puts right, and for tessik.<user>.xml of no user
// whose kit reads that name (no such user, or one the kit names
// otherwise).
bool SettingsNameOf(const std::string& name, SettingsName* found)
{
    if (name == kEnvVars || !IsReadByKits(name)) return false;
    const std::string start = "tessik.";
    const std::string end = ".xml";
    if (name == "tessik.xml" || !IsToolSettingsName(name)) return true;
    const std::string user = name.substr(start.size(), name.size() - start.size() - end.size());
    found->kind = EntryName::UserSettings;
    return FindUser(user, &found->user) && found->user.name == user;
}

SettingsJudgement Judged(const SettingsDirectory& settings, const std::string& name, const SettingsName& of,
                         const struct stat& st)
{
    return JudgeSettingsFile(of.kind, settings.path + "/" + name, st, of.user.uid, false);
}

// The line's start for the file at path (st) of kind: its owner and mode,
// and whose it must be.
std::string OwnersLine(const std::string& path, const struct stat& st, const SettingsName& of)
{
    return RepairWord(path) + " (" + Described(st) +
           "): " + SettingsWords(SettingsRuleOf(of.kind)->ownersEn, of.user.name, "");
}

// The directory the install puts its example settings in, found from this
// program's own (both installed by the same prefix), as the build tree
// holds them too.
std::string ExamplesDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string directory(path, static_cast<size_t>(length));
    directory.erase(directory.rfind('/'));
    // Each ".." the way from it begins with taken off the directory.
    std::string way = QOR_SETTINGS_EXAMPLES_FROM_PROGRAM;
    while (way.compare(0, 3, "../") == 0 && directory.rfind('/') != std::string::npos) {
        directory.erase(directory.rfind('/'));
        way.erase(0, 3);
    }
    return directory + "/" + way;
}

// The text of the install's example at name: root's, that no one else may
// write, on a way no one but root can change; empty, with *why, where
// there is none such.
std::string ExampleText(const std::string& name, std::string* from, std::string* why)
{
    const std::string directory = ExamplesDirectory();
    const std::string path = directory + "/" + name;
    *from = RepairWord(path);
    try {
        const HeldFd fd(OpenOnClosedWay(directory, true));
        struct stat st;
        if (!LstatAt(fd.Get(), name, &st)) {
            *why = "the install has no example " + *from;
            return "";
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            *why = "the install's example " + *from + " (" + Described(st) + ") is no file of root's closed to " +
                   "others' writes";
            return "";
        }
        const HeldFd file(OpenJudged(fd.Get(), name, st, kFileFlags, path));
        return ReadSettingsFile(file.Get(), path);
    } catch (const Refused& refusal) {
        *why = "the install's example " + *from + ": " + refusal.what();
    } catch (const SystemFailure& failure) {
        *why = "the install's example: " + std::string(failure.what());
    }
    return "";
}

// Root's own text for the file at name, as the move has it: the install's
// example of a .logconf; the VAR of qor.conf that gives profileRoot (the
// kit's data below VAR/lib/qor). *from says where it came from, or *why
// why there is none.
std::string RootsText(const std::string& name, const std::string& profileRoot, std::string* from, std::string* why)
{
    if (IsLogconfName(name)) return ExampleText(name, from, why);
    const std::string below = "/lib/qor";
    if (name == "qor.conf" && profileRoot.size() >= below.size() &&
        profileRoot.compare(profileRoot.size() - below.size(), below.size(), below) == 0) {
        const std::string text = "VAR=" + profileRoot.substr(0, profileRoot.size() - below.size()) + "\n";
        *from = text.substr(0, text.size() - 1) + ", which gives the profile root " + RepairWord(profileRoot);
        return text;
    }
    *why = name == "qor.conf" ? "no VAR gives the profile root " + RepairWord(profileRoot) + " (VAR/lib/qor)"
                              : "the move has no text of root's for it";
    return "";
}

void SetAsideForeign(const SettingsDirectory& settings, const std::string& profileRoot, const std::string& name,
                     const SettingsName& of, const struct stat& st, const SettingsJudgement& judgement)
{
    const std::string path = settings.path + "/" + name;
    const SettingsRule& rule = *SettingsRuleOf(of.kind);
    const std::string aside = SetAside(settings.fd, name, AsideName(name, settings.stamp));
    const std::string said = OwnersLine(path, st, of) + "; " +
                             SettingsWords(rule.anotherEn, of.user.name, UserName(st.st_uid)) +
                             ": set aside whole, as it was: " + RepairWord(settings.path + "/" + aside);
    if (judgement.remedy == SettingsRemedy::SetAsideAnew || IsToolSettingsName(name)) {
        Refuse(said +
               "; root writes it anew as the README's step 6 does, reading the aside for what the site needs, "
               "then runs the move again");
        return;
    }
    std::string from;
    std::string why;
    const std::string text = RootsText(name, profileRoot, &from, &why);
    if (text.empty()) {
        Refuse(said + "; " + why + ": root writes it anew, reading the aside for what the site needs, then runs the " +
               "move again");
        return;
    }
    ReplaceSettingsFile(settings, name, text, 0, 0, 0644);
    Say(said + "; written anew from root's text (root's, 0644): " + from);
}

}  // namespace

bool IsReadByKits(const std::string& name)
{
    return name == kEnvVars || IsLogconfName(name) || ReadingOf(name) == SettingsReading::ConfigLines ||
           IsToolSettingsName(name);
}

bool KitsTakeSettings(const std::string& name, const struct stat& st)
{
    SettingsName of;
    if (name == kEnvVars) return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!SettingsNameOf(name, &of)) return true;
    return JudgeSettingsFile(of.kind, name, st, of.user.uid, false).remedy == SettingsRemedy::Take;
}

void SetAsideForeignSettings(const SettingsDirectory& settings, const std::string& profileRoot)
{
    ForEachSettingsFile(settings, IsReadByKits, [&](const std::string& name, const struct stat& st) {
        SettingsName of;
        if (!SettingsNameOf(name, &of)) return;
        const SettingsJudgement judgement = Judged(settings, name, of, st);
        if (judgement.remedy == SettingsRemedy::SetAsideForRoot || judgement.remedy == SettingsRemedy::SetAsideAnew)
            SetAsideForeign(settings, profileRoot, name, of, st, judgement);
    });
}

void RefuseOpenSettings(const SettingsDirectory& settings)
{
    ForEachSettingsFile(settings, IsReadByKits, [&](const std::string& name, const struct stat& st) {
        SettingsName of;
        if (!SettingsNameOf(name, &of)) return;
        const SettingsJudgement judgement = Judged(settings, name, of, st);
        if (judgement.remedy != SettingsRemedy::Close) return;
        // The command with the owner's rights, on a way of root's: a
        // settings directory the move walked to.
        Refuse(OwnersLine(settings.path + "/" + name, st, of) +
                   "; each start refuses it: left as it is; root reads what it holds, runs the command, then runs "
                   "the move again",
               judgement.command, ": ");
    });
}

}  // namespace qor_repair
