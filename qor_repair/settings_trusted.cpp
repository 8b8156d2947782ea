#include "settings_trusted.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "as_writer.h"
#include "common/repair_command.h"
#include "common/settings_rules.h"
#include "common/user_name.h"
#include "entry_aside.h"
#include "profile_walk.h"
#include "repair_lines.h"
#include "repair_user.h"
#include "settings_document.h"
#include "settings_owners.h"
#include "tool_settings_values.h"

namespace qor_repair {

namespace {

// The settings that name a file for the kit to trust, and the kind of what
// they name, where root's settings name it.
struct NamingSetting
{
    const char* name;
    EntryName kind;
    EntryName usersKind;
};

constexpr NamingSetting kNamingSettings[] = {
    {"CertFilePath", EntryName::CaFile, EntryName::UsersCaFile},
    {"KeyFilePath", EntryName::KeyFile, EntryName::UsersKeyFile},
};

const NamingSetting* NamingSettingOf(const std::string& name)
{
    for (const NamingSetting& setting : kNamingSettings)
        if (name == setting.name) return &setting;
    return nullptr;
}

bool IsKey(EntryName kind)
{
    return kind == EntryName::KeyFile || kind == EntryName::UsersKeyFile;
}

// A settings file the kits read as it stands, and whose settings it is:
// root's (env_vars.xml, tessik.xml) or a user's own (tessik.<user>.xml).
// false for one no kit reads as settings, or one the kits refuse.
bool SettingsOwnerOf(const std::string& name, const struct stat& st, RepairUser* user)
{
    if (name != kEnvVars && !IsToolSettingsName(name)) return false;
    if (!KitsTakeSettings(name, st)) return false;
    *user = RepairUser{"root", 0, 0};
    const std::string start = "tessik.";
    const std::string end = ".xml";
    if (name == kEnvVars || name == "tessik.xml") return true;
    const std::string text = name.substr(start.size(), name.size() - start.size() - end.size());
    return FindUser(text, user) && user->name == text;
}

// Each setting (name, then value) of kNamingSettings the file at name
// (st) holds, read as the kit reads it, with its owner's rights: nothing
// where it cannot be read (its own step says why).
std::vector<std::string> NamingValues(const SettingsDirectory& settings, const std::string& name, const struct stat& st)
{
    try {
        return SettingsWordsAsWriter(settings, name, st, [&](const std::string& data) {
            return KeptValueWords(name == kEnvVars ? ReadSettingsDocument(data).attributes : InitValues(data),
                                  [](const std::string& setting) { return NamingSettingOf(setting) != nullptr; });
        });
    } catch (const Refused&) {
    } catch (const SystemFailure&) {
    }
    return {};
}

// What path leads to, as the TLS library opens it (a link followed), in a
// directory on a way no one but root can change: false when nothing is
// there, or no regular file. Refused where the way is not root's alone.
bool FoundTrusted(const std::string& path, struct stat* st)
{
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash + 1 == path.size()) return false;
    const HeldFd directory(OpenOnClosedWay(slash == 0 ? "/" : path.substr(0, slash), true));
    if (fstatat(directory.Get(), path.substr(slash + 1).c_str(), st, 0) != 0) {
        if (errno == ENOENT) return false;
        ThrowErrno(path);
    }
    return S_ISREG(st->st_mode);
}

// file, found at path as setting names it in the settings of user, added
// to files, or to the one for the same file, kind and user.
void Add(std::vector<TrustedFile>* files, TrustedFile file, const std::string& namedBy)
{
    for (TrustedFile& found : *files) {
        if (found.st.st_dev == file.st.st_dev && found.st.st_ino == file.st.st_ino && found.kind == file.kind &&
            found.user.uid == file.user.uid) {
            found.namedBy.push_back(namedBy);
            return;
        }
    }
    file.namedBy.push_back(namedBy);
    files->push_back(std::move(file));
}

// path, which setting in the settings of user names: judged where it lies.
void FindOne(std::vector<TrustedFile>* files, const std::string& path, const NamingSetting& setting,
             const RepairUser& user, const std::string& namedBy)
{
    struct stat st;
    try {
        if (!FoundTrusted(path, &st)) return;
    } catch (const Refused& refusal) {
        if (user.uid != 0) {
            // A user's start walks a way of its own as the kit walks, and
            // judges it: root has no command for it there, and looks no
            // further along a way the user chose.
            Say("left as it is: " + RepairWord(path) + ", which " + namedBy + " names, on a way " + user.name +
                " may change: " + user.name + "'s start judges it");
            return;
        }
        // A way to nothing: what is not there is the kit's start's to name.
        struct stat found;
        if (stat(path.c_str(), &found) != 0 && errno == ENOENT) return;
        Refuse(std::string(refusal.what()) + ": " + namedBy + " names " + RepairWord(path) +
               " there, which the kit trusts at every start: no one but root may change the way to it");
        return;
    } catch (const SystemFailure& failure) {
        Refuse(std::string(failure.what()) + ": " + namedBy + " names it, which the kit trusts at every start");
        return;
    }
    TrustedFile file{path, st, user.uid == 0 ? setting.kind : setting.usersKind, user, {}};
    // Root's settings may name any user's key (tessik.xml names the first
    // user's, handed over to it): each kit refuses another's, saying whose.
    if (user.uid == 0 && IsKey(file.kind)) file.user = UserWithId(st.st_uid);
    Add(files, std::move(file), namedBy);
}

// Whose kit trusts the file, as a line says it.
std::string WhoseKit(const TrustedFile& file)
{
    return file.kind == EntryName::UsersCaFile || file.kind == EntryName::UsersKeyFile ? file.user.name + "'s kit"
                                                                                       : "the kit";
}

// A CA file root's settings name that a user owns, set aside whole where
// it stands (a link at the name set aside itself, what it leads to left).
void SetAsideCaFile(const TrustedFile& file, const std::string& stamp, const std::string& said)
{
    const size_t slash = file.path.rfind('/');
    const std::string directory = slash == 0 ? "/" : file.path.substr(0, slash);
    const std::string name = file.path.substr(slash + 1);
    const HeldFd fd(OpenOnClosedWay(directory, true));
    const std::string aside = SetAside(fd.Get(), name, AsideName(name, stamp));
    Refuse(said + ": set aside whole, as it was: " + RepairWord((slash == 0 ? "" : directory) + "/" + aside) +
           "; root puts the centre's CA certificates there anew, root's, 0644, then runs the move again");
}

// Whether what a setting says of file may change what root is told of it:
// root's settings, or its own user's of a file of its own. A user's
// settings naming another's file (root's included) steer nothing of it.
bool NamedByRootOrOwner(const TrustedFile& file)
{
    return file.kind == EntryName::CaFile || file.kind == EntryName::KeyFile || file.user.uid == file.st.st_uid;
}

// The file of files that root's settings or its owner's name, the one st
// describes, as a key where key, else as a CA file; or nullptr.
const TrustedFile* NamedAs(const std::vector<TrustedFile>& files, const struct stat& st, bool key)
{
    for (const TrustedFile& file : files)
        if (IsKey(file.kind) == key && NamedByRootOrOwner(file) && file.st.st_dev == st.st_dev &&
            file.st.st_ino == st.st_ino)
            return &file;
    return nullptr;
}

// Whether it was set aside.
bool JudgeOne(const SettingsDirectory& settings, const std::vector<TrustedFile>& files, const TrustedFile& file)
{
    const SettingsRule& rule = *SettingsRuleOf(file.kind);
    const SettingsJudgement judgement = JudgeSettingsFile(file.kind, file.path, file.st, file.user.uid, true);
    const std::string start = RepairWord(file.path) + " (" + Described(file.st) + "): " + NamedBy(file) + ", which " +
                              WhoseKit(file) + " trusts at every start";
    const std::string owner = UserName(file.st.st_uid);
    const bool writes = (file.st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const std::string open = writes ? "group or others may write it: any of them could put a CA or key of their own "
                                      "there"
                                    : "group or others may read it: any of them could speak for the terminal with it";
    switch (judgement.remedy) {
        case SettingsRemedy::Take:
            return false;
        case SettingsRemedy::Close:
            Refuse(start + ", and " + open + ": left as it is; root reads it, closes it to " +
                       (rule.secret ? "group and others" : "their writes") + ", then runs the move again" +
                       (judgement.command.empty() ? ": no command acts on it where another user could change the way "
                                                    "to it: root names in the settings a file on a way of root's"
                                                  : ""),
                   judgement.command, ": ");
            return false;
        case SettingsRemedy::NameAnother:
            Refuse(start + ": " + (judgement.ownerTaken ? open : SettingsWords(rule.ownersEn, file.user.name, owner)) +
                   ": left as it is; " + SettingsWords(rule.nameAnotherEn, file.user.name, owner) + " (" +
                   Joined(file.namedBy, ", ") + "), then runs the move again");
            return false;
        case SettingsRemedy::AnotherUsersKey:
            Refuse(start + ": " + SettingsWords(rule.anotherEn, file.user.name, owner) +
                   ": left as it is; root names " + file.user.name + "'s own there, then runs the move again");
            return false;
        default:
            break;
    }
    const std::string said = start + ": " + SettingsWords(rule.ownersEn, file.user.name, owner) + "; " +
                             SettingsWords(rule.anotherEn, file.user.name, owner);
    // A key a user's settings name as well is that user's, which its
    // terminal speaks with: root's settings name another file instead.
    if (const TrustedFile* key = NamedAs(files, file.st, true)) {
        Refuse(said + ": " + NamedBy(*key) + " as a key too: left as it is; root names a CA file of root's there (" +
               Joined(file.namedBy, ", ") + "), then runs the move again");
        return false;
    }
    SetAsideCaFile(file, settings.stamp, said);
    return true;
}

}  // namespace

std::vector<TrustedFile> FindTrustedFiles(const SettingsDirectory& settings)
{
    std::vector<TrustedFile> files;
    for (const std::string& name : SortedNames(settings.fd, settings.path)) {
        struct stat st;
        RepairUser user;
        if (!LstatAt(settings.fd, name, &st) || !S_ISREG(st.st_mode) || !SettingsOwnerOf(name, st, &user)) continue;
        const std::vector<std::string> said = NamingValues(settings, name, st);
        for (size_t i = 0; i + 1 < said.size(); i += 2) {
            const NamingSetting* setting = NamingSettingOf(said[i]);
            if (setting == nullptr) continue;
            EachRefusedAlone([&] {
                FindOne(&files, said[i + 1], *setting, user, said[i] + " in " + RepairWord(settings.path + "/" + name));
            });
        }
    }
    return files;
}

void JudgeTrustedFiles(const SettingsDirectory& settings, const std::vector<TrustedFile>& files)
{
    // Root's settings first: a CA file of a user's that they name is set
    // aside, and what a user's settings say of the same file then is
    // moot.
    std::vector<std::pair<dev_t, ino_t>> setAside;
    for (const bool roots : {true, false}) {
        for (const TrustedFile& file : files) {
            if ((file.kind == EntryName::CaFile || file.kind == EntryName::KeyFile) != roots) continue;
            if (std::find(setAside.begin(), setAside.end(), std::make_pair(file.st.st_dev, file.st.st_ino)) !=
                setAside.end())
                continue;
            EachRefusedAlone([&] {
                if (JudgeOne(settings, files, file)) setAside.emplace_back(file.st.st_dev, file.st.st_ino);
            });
        }
    }
}

std::string NamedBy(const TrustedFile& file)
{
    return Joined(file.namedBy, ", ") + (file.namedBy.size() == 1 ? " names it" : " name it");
}

const TrustedFile* NamedCertificates(const std::vector<TrustedFile>& files, const struct stat& st)
{
    return NamedAs(files, st, false);
}

bool IsNamedKey(const std::vector<TrustedFile>& files, const struct stat& st)
{
    return NamedAs(files, st, true) != nullptr;
}

}  // namespace qor_repair
