#include "env_vars_move.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <set>

#include "common/repair_command.h"
#include "as_writer.h"
#include "common/secret_setting.h"
#include "common/user_name.h"
#include "entry_aside.h"
#include "held_secrets.h"
#include "repair_lines.h"
#include "settings_commands.h"
#include "settings_document.h"
#include "tool_settings_values.h"

namespace qor_repair {

namespace {

// A setting one user's alone, whatever the kit shows of it: the key's path.
bool IsPersonalSetting(const std::string& name)
{
    return name == "KeyFilePath";
}

// A setting of one user's that tessik reads from its Init element too.
bool IsToolsOwnSetting(const std::string& name)
{
    return name == "KeyFilePath" || name == "KeyPassword" || name == "ProxyUserPass";
}

using AttributePlaces = std::set<size_t>;

// What the move finds in the file: the places of its root element's
// attributes whose values are one user's or never shown (private), those
// and the ones of names the kit does not read (taken: an older move's
// emptied KeyPasword, which each start would name), and what else it holds
// ("its comments").
struct Held
{
    AttributePlaces privateValues;
    AttributePlaces taken;
    std::vector<std::string> others;
};

// env_vars.xml as the move read it: its path, what lstat found, its text,
// the document read from it, what it holds, and the copy the move kept for
// root that holds its text, where the move needs one.
struct EnvVarsFile
{
    std::string path;
    struct stat st = {};
    std::string data;
    SettingsDocument document;
    Held held;
    std::string kept;
};

// ReadSettingsDocument's document in data, read with writer's rights.
SettingsDocument DocumentAsWriter(const Writer& writer, const std::string& data)
{
    const std::vector<std::string> words = WordsAsWriter(writer, [&] {
        const SettingsDocument document = ReadSettingsDocument(data);
        std::vector<std::string> said{document.root, std::to_string(document.at),
                                      std::to_string(document.attributes.size())};
        for (const auto& attribute : document.attributes) {
            said.push_back(attribute.first);
            said.push_back(attribute.second);
        }
        said.insert(said.end(), document.others.begin(), document.others.end());
        return said;
    });
    SettingsDocument document;
    size_t attributes = 0;
    if (words.size() < 3 || !ReadCount(words[1], &document.at) || !ReadCount(words[2], &attributes) ||
        attributes > (words.size() - 3) / 2)
        throw Refused("its reading, with its owner's rights, said no document");
    document.root = words[0];
    for (size_t i = 0; i < attributes; ++i) document.attributes.emplace_back(words[3 + 2 * i], words[4 + 2 * i]);
    document.others.insert(words.begin() + 3 + static_cast<std::ptrdiff_t>(2 * attributes), words.end());
    return document;
}

Held HeldIn(const SettingsDocument& document)
{
    Held held;
    for (size_t place = 0; place < document.attributes.size(); ++place) {
        const auto& [setting, value] = document.attributes[place];
        if (!value.empty() && (IsPersonalSetting(setting) || IsSecretSetting(setting)))
            held.privateValues.insert(place);
        if (held.privateValues.count(place) != 0 || !IsKnownSetting(setting)) held.taken.insert(place);
    }
    for (const std::string& what : document.others) held.others.push_back("its " + what);
    return held;
}

// The names of the attributes at places, then what else the file holds:
// "KeyPassword, its comments".
std::string Listed(const SettingsDocument& document, const AttributePlaces& places,
                   const std::vector<std::string>& others)
{
    std::string listed;
    for (const size_t place : places) listed += (listed.empty() ? "" : ", ") + document.attributes[place].first;
    for (const std::string& other : others) listed += (listed.empty() ? "" : ", ") + other;
    return listed;
}

// Whether one user alone is named: the file may be that user's whole.
bool OneRegisterUser(const std::vector<RepairUser>& users)
{
    for (const RepairUser& user : users)
        if (user.uid != users.front().uid) return false;
    return !users.empty();
}

// What stands at env_vars.xml, as file->st: false, said, when nothing is
// there, or what is there is no regular file.
bool FindEnvVars(const SettingsDirectory& settings, EnvVarsFile* file)
{
    file->path = settings.path + "/" + kEnvVars;
    if (!LstatAt(settings.fd, kEnvVars, &file->st)) {
        Say("no " + RepairWord(file->path) + ": the first start writes it");
        return false;
    }
    if (S_ISREG(file->st.st_mode)) return true;
    Refuse(RepairWord(file->path) + ": " + Described(file->st) + ", not followed: left as it is");
    return false;
}

// The document of the file at name (st, as file->st), read whole into
// file, with its writer's rights: false, refused, when it cannot be read as
// one.
bool ReadEnvVars(const SettingsDirectory& settings, const std::string& name, EnvVarsFile* file)
{
    try {
        const HeldFd fd(OpenSettingsFile(settings, name, file->st));
        file->data = ReadSettingsFile(fd.Get(), settings.path + "/" + name);
        file->document = DocumentAsWriter(WriterOf(file->st), file->data);
    } catch (const Refused& refusal) {
        Refuse(RepairWord(settings.path + "/" + name) + ": " + refusal.what() + ": left as it is");
        return false;
    }
    file->held = HeldIn(file->document);
    return true;
}

// Its text cut down to what the kit shows, its old text kept for root
// (file->kept). false, refused, when its attributes cannot be taken out as
// they stand.
bool TakeOut(const SettingsDirectory& settings, EnvVarsFile* file)
{
    std::string kept;
    try {
        const std::vector<std::string> said = WordsAsWriter(WriterOf(file->st), [&] {
            return std::vector<std::string>{RootElementOnly(file->data, file->document, file->held.taken)};
        });
        if (said.size() != 1) throw Refused("its reading, with its owner's rights, said no text");
        kept = said[0];
    } catch (const Refused& refusal) {
        Refuse(RepairWord(file->path) + ": " + refusal.what() + ": left as it is");
        return false;
    }
    if (file->kept.empty()) file->kept = KeepCopy(settings, kEnvVars, file->data);
    const std::string& copy = file->kept;
    ReplaceSettingsFile(settings, kEnvVars, kept, 0, 0, 0644);
    Say(RepairWord(file->path) + ": " + Listed(file->document, file->held.taken, file->held.others) +
        " taken out: every register user's kit reads it (root's, 0644 now); the file as it was: " + RepairWord(copy) +
        " (root's, 0600). Each program now sets its own: tessik in " + RepairWord(settings.path) +
        "/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and "
        "SetProxyUserPassword");
    return true;
}

// Whether a value the move keeps in the file holds a password (PasswordsIn:
// a URL's, whatever it is, or one of the site's passwords): refused, naming
// where, when one does. Taking it out of a URL would leave the site's echo
// failing unsaid: root puts it right.
bool HoldsPassword(const EnvVarsFile& file, const std::vector<SitePassword>& passwords)
{
    std::vector<std::pair<std::string, std::string>> kept;
    for (size_t place = 0; place < file.document.attributes.size(); ++place)
        if (file.held.taken.count(place) == 0) kept.push_back(file.document.attributes[place]);
    const std::vector<std::string> found = PasswordsIn(kept, passwords);
    if (found.empty()) return false;
    const std::string done = file.kept.empty() ? "left as it is; root takes the password out of them"
                                               : "nothing written at its name; root writes it anew from " +
                                                     RepairWord(file.kept) + " without the password";
    Refuse(RepairWord(file.path) + ": " + Joined(found, "; ") +
           ", which every register user's kit would read there: " + done +
           " (a proxy's user and password go in ProxyUserId and ProxyUserPass, which each program sets for itself), "
           "then runs the move again");
    return true;
}

// The file put right for every register user: false when it stands as it
// should, or was refused.
bool Rewritten(const SettingsDirectory& settings, EnvVarsFile* file)
{
    const Held& held = file->held;
    if (!held.taken.empty() || !held.others.empty()) return TakeOut(settings, file);
    if (file->st.st_uid == 0 && (file->st.st_mode & 07777) == 0644) return false;
    ReplaceSettingsFile(settings, kEnvVars, file->data, 0, 0, 0644);
    Say(RepairWord(file->path) + ": root's, 0644 now, for every register user's kit to read");
    return true;
}

// The values of the file tessik reads that are one user's: its key's path
// and passwords.
std::vector<SettingValue> ToolsOwnValues(const EnvVarsFile& file)
{
    std::vector<SettingValue> values;
    for (const size_t place : file.held.privateValues)
        if (IsToolsOwnSetting(file.document.attributes[place].first)) values.push_back(file.document.attributes[place]);
    return values;
}

// The newest copy of env_vars.xml the move kept for root beside it (root's,
// 0600, one name), by the stamp in its name: its name, or empty when there
// is none.
std::string NewestKeptCopy(const SettingsDirectory& settings)
{
    const std::string start = std::string(kEnvVars) + ".older-";
    std::string newest;
    for (const std::string& name : SortedNames(settings.fd, settings.path)) {
        struct stat st;
        if (name.compare(0, start.size(), start) == 0 && LstatAt(settings.fd, name, &st) && S_ISREG(st.st_mode) &&
            st.st_uid == 0 && (st.st_mode & 077) == 0 && st.st_nlink == 1)
            newest = name;
    }
    return newest;
}

// A user's file at env_vars.xml (an earlier move handed it to one register
// user): whatever that user wrote in it would reach every register user's
// kit. It is set aside whole by a rename, its inode as it was (never
// changed through a name, which may have others), and what root kept of
// root's text read into *file in its place, to be written anew: false,
// refused, when the move kept none, and nothing stands at the name.
bool FromKeptCopy(const SettingsDirectory& settings, EnvVarsFile* file)
{
    const std::string owner = UserName(file->st.st_uid);
    const std::string kept = NewestKeptCopy(settings);
    const std::string aside = SetAside(settings.fd, kEnvVars, AsideName(kEnvVars, settings.stamp));
    const std::string said = RepairWord(file->path) + " (" + Described(file->st) + "): " + owner +
                             "'s, not root's: every register user's kit would read what " + owner +
                             " wrote in it: set aside whole, as it was: " + RepairWord(settings.path + "/" + aside);
    if (kept.empty()) {
        Refuse(said + "; no copy the move kept for root holds root's text: root writes " + kEnvVars +
               " anew, reading the aside for what the site needs, then runs the move again");
        return false;
    }
    file->kept = settings.path + "/" + kept;
    Say(said + "; written anew from root's text, as the move kept it: " + RepairWord(file->kept));
    file->st = LstatFound(settings.fd, kept);
    return ReadEnvVars(settings, kept, file);
}

}  // namespace

void MoveEnvVars(const SettingsDirectory& settings, const std::vector<RepairUser>& users,
                 const std::vector<SitePassword>& passwords)
{
    EnvVarsFile file;
    if (!FindEnvVars(settings, &file)) return;
    // What every register user's kit reads is written by root, from what
    // root wrote or kept: never from what a user could change.
    if (file.st.st_uid != 0) {
        if (!FromKeptCopy(settings, &file)) return;
    } else if ((file.st.st_mode & 022) != 0) {
        Refuse(RepairWord(file.path) + " (" + Described(file.st) +
                   "): group or others may write it: every register user's " +
                   "kit would read what they wrote in it: left as it is; root reads it, closes it to their writes, " +
                   "then runs the move again",
               "chmod go-w " + CommandWord(file.path), ": ");
        return;
    } else if (!ReadEnvVars(settings, kEnvVars, &file)) {
        return;
    }
    if (HoldsPassword(file, passwords)) return;
    const struct stat st = file.st;
    if (!Rewritten(settings, &file)) return;
    // One register user's key and passwords go to its own tessik settings,
    // as a move naming more leaves each program to set its own.
    if (OneRegisterUser(users)) AddToolValues(settings, users.front(), ToolsOwnValues(file), file.kept);
    // Another name of root's old file keeps the old text; nothing is
    // changed through a name with others, which may be outside the site.
    if (st.st_nlink > 1 && (!file.held.privateValues.empty() || !file.held.others.empty()) && (st.st_mode & 077) != 0) {
        const OtherNamesAdvice advice = OtherNames(file.path, st);
        Refuse(RepairWord(file.path) + ": the file as it was (" + Described(st) + ") " + advice.said, advice.command,
               ": ");
    }
}

}  // namespace qor_repair
