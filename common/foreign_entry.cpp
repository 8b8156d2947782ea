#include "common/foreign_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/kit_entry_table.h"
#include "common/kit_entry_walk.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/random_name.h"
#include "common/repair_command.h"
#include "common/roots_way.h"
#include "common/settings_rules.h"
#include "common/user_name.h"

namespace {

constexpr size_t kNames = static_cast<size_t>(EntryName::SetAside) + 1;
constexpr size_t kFounds = static_cast<size_t>(EntryFound::NotARegularFile) + 1;

constexpr EntryAction U = EntryAction::Use;
constexpr EntryAction P = EntryAction::ReplaceWithPrivateCopy;
constexpr EntryAction B = EntryAction::WriteBeside;
constexpr EntryAction R = EntryAction::Remove;
constexpr EntryAction X = EntryAction::Refuse;
constexpr EntryAction S = EntryAction::SetAside;

// Columns as EntryFound has them: own, own readable by others, own open to
// others, own with other links, another user's, root's while not root, not
// a regular file.
constexpr EntryAction kTable[kNames][kFounds] = {
    // Rows: the kit cannot work without taking it, and no copy of a file
    // another may be writing is whole; so it stays as it is and the start is
    // refused until an administrator puts a copy in its place, or sets it
    // aside whole: one with other hard links, anyone's, may be another
    // terminal's store, and is never copied.
    // One only others may read, with one link, is copied whole (SQLite's
    // backup) into a private file that takes its name: the old one stays
    // whole until then.
    /* Store          */ {U, P, X, X, X, X, X},
    // A journal or -wal is played into the store: what the kit did not
    // write is never read, nor handed to the kit, but set aside whole.
    /* StoreCompanion */ {U, P, X, X, S, S, S},
    // Only read; root's are the system's own (CA files in /etc), and a link
    // is walked as every path the kit reads. One that group or others may
    // write is refused, whoever's (IsTrustedOpenToWrites); the command
    // that closes one closes it whole: a key is a secret.
    /* KeyFile        */ {U, U, U, U, X, U, U},
    // Hold nobody's rows or lines; the lock is narrowed as it is taken, and
    // whatever else stands there would block every start.
    /* Lock           */ {U, U, U, R, R, R, R},
    /* Turn           */ {U, R, R, R, R, R, R},
    // Lines: another's stay whole and the kit's go beside them; an own
    // current file open to others is set aside whole, never written again,
    // and a fresh private one takes its name.
    /* LogFile        */ {U, P, P, B, B, B, B},
    // Backups are never renamed over: the rollover removes the kit user's
    // own oldest (a directory only with all it holds own) and goes beside
    // anything else.
    /* LogBackup      */ {U, U, U, U, B, B, B},
    // Added to only when no one else may write it.
    /* DayArchive     */ {U, U, B, B, B, B, B},
    // What another user owns inside the tree may hold their lines and is
    // theirs to take away: the start is refused until it is set aside.
    /* TreeDirectory  */ {U, P, P, X, X, X, X},
    // The kit user's own file alone (0600) is written: the records go to a
    // new file beside anything else, which stays whole.
    /* FrameworkLog   */ {U, B, B, B, B, B, B},
    // Made anew from the PKCS#12 file at each start, and only ever replaced
    // whole by a new private file (never written through): whatever stands
    // at the name holds nothing of anyone's.
    /* WrittenKey     */ {U, U, U, U, U, U, U},
    // Replaced whole by a new file holding all its values. Rewritten in
    // place only where its directory takes no new file, and then only one
    // no other user may write (root's are the system's): another name of
    // it, or a link's target, is never written.
    /* Settings       */ {U, U, P, P, P, U, P},
    // Only read, and they steer what the kit does: no one but root (and,
    // for a user's own, that user) may have written them. Root's own while
    // root runs the kit are the Own columns; IsSettingsOwner and
    // IsTrustedOpenToWrites refuse the rest before the table is asked.
    /* SharedSettings */ {U, U, X, U, X, U, X},
    /* UserSettings   */ {U, U, X, U, X, U, X},
    /* CaFile         */ {U, U, X, U, X, U, X},
    /* UsersCaFile    */ {U, U, X, U, X, U, X},
    /* UsersKeyFile   */ {U, U, U, U, X, U, U},
    // Made on the way to a kit's path; what stands there is walked as the
    // walk judges every directory on the way (whose, and who may write
    // above it), and refused there.
    /* PathDirectory  */ {U, U, U, U, U, U, U},
    // A removal's leftovers: the kit removes its own and leaves others'.
    /* SetAside       */ {R, R, R, R, U, U, U},
};

// The name of the kind in a line.
constexpr const char* kNameText[kNames] = {
    "Файл базы данных",
    "Файл рядом с базой данных",
    "Файл ключа или сертификата",
    "Файл блокировки профиля",
    "Очередь блокировки профиля",
    "Файл журнала",
    "Копия журнала",
    "Архив журналов",
    "Директория профиля",
    "Журнал",
    "Файл ключа",
    "Файл настроек",
    "Файл общих настроек",
    "Файл настроек пользователя",
    "Файл сертификатов CA",
    "Файл сертификатов CA",
    "Файл ключа или сертификата",
    "Директория",
    "Отложенное к удалению",
};

// How often random letters are drawn for an aside name another entry has
// taken: no one can take them in advance, so only a broken generator gets
// that far.
const int kAsideDraws = 8;
const int kAsideLetters = 8;

// Whether nothing stands at path, looked at (no link followed) in its
// directory as the walk reaches it, where the command will find it; one the
// kit cannot look at counts as free.
bool IsFreeName(const std::string& path)
{
    std::string problem;
    const int directory = OpenOwnDirectory(DirectoryOf(path), &problem);
    if (directory < 0) return true;
    struct stat there;
    const bool nothing =
        fstatat(directory, GetFileName(path.c_str()), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    close(directory);
    return nothing;
}

// Whether the count characters of name from *at are each of the kind want
// takes; *at is then past them.
bool TakesAt(const std::string& name, size_t* at, size_t count, int (*want)(int))
{
    if (name.size() < *at + count) return false;
    for (size_t i = *at; i < *at + count; ++i)
        if (!want(static_cast<unsigned char>(name[i]))) return false;
    *at += count;
    return true;
}

int IsSmallLetter(int c)
{
    return c >= 'a' && c <= 'z';
}

int IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Whether name, from at, is "-" and count small letters, and *at past them.
bool TakesLetters(const std::string& name, size_t* at, size_t count)
{
    size_t after = *at + 1;
    if (name.compare(*at, 1, "-") != 0 || !TakesAt(name, &after, count, IsSmallLetter)) return false;
    *at = after;
    return true;
}

// Whether name ends at at, or with a store companion's ending there.
bool EndsAsAside(const std::string& name, size_t at)
{
    if (at == name.size()) return true;
    for (const std::string ending : kStoreCompanionEndings)
        if (name.compare(at, std::string::npos, ending) == 0) return true;
    return false;
}

// What an aside name an earlier kit's command gave adds to the entry's own:
// whose it was, and its inode.
std::string AsideEnding(const struct stat& st)
{
    return "." + UserName(st.st_uid) + "-" + std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// Whether the entry st describes stands at name, an aside name an earlier
// kit's command gave it.
bool IsEarlierAsideName(const std::string& name, const struct stat& st)
{
    const std::string ending = AsideEnding(st);
    const size_t at = name.rfind(ending);
    if (at == std::string::npos || at == 0) return false;
    size_t after = at + ending.size();
    return after == name.size() || (TakesLetters(name, &after, kAsideLetters) && after == name.size());
}

// The name the entry at path is set aside to for root to look at: whose it
// was, and its inode, which no other entry that still stands has, so the
// same advice names it again until it is run. Another user can work that
// name out and make an entry there first, which would stop the command for
// good: then random letters follow it, drawn until the name is free. Empty
// when none was.
std::string AsideFor(const std::string& path, const struct stat& st)
{
    const std::string stable = path + AsideEnding(st);
    if (IsFreeName(stable)) return stable;
    for (int draw = 0; draw < kAsideDraws; ++draw) {
        const std::string drawn = RandomName(stable + "-", kAsideLetters, "");
        if (drawn.empty()) break;
        if (IsFreeName(drawn)) return drawn;
    }
    return "";
}

// The command that sets the entry at path aside whole to a free aside name,
// so that the kit makes its own: a directory renamed (mv -T fails over
// anything but an empty directory, and the name was free), anything else
// linked there and its name removed (ln never replaces a name: it stops
// there when that is taken). Empty when no aside name is free, or path
// cannot be written as a word.
std::string SetAsideCommand(const std::string& path, const struct stat& st)
{
    // It moves what another user may swap meanwhile: root's alone.
    if (!IsOnRootsWay(path)) return "";
    const std::string aside = AsideFor(path, st);
    const std::string word = ShellWord(path);
    if (aside.empty() || word.empty()) return "";
    if (S_ISDIR(st.st_mode)) return "mv -T " + word + " " + ShellWord(aside);
    return "ln -T " + word + " " + ShellWord(aside) + " && unlink " + word;
}

// Whether the kit wants a directory at a name of kind name.
bool WantsDirectory(EntryName name)
{
    return name == EntryName::TreeDirectory || name == EntryName::PathDirectory;
}

// What root runs for an entry of another user's, or of root's while root
// does not run the kit. A change of owner takes no descriptor away, and
// whoever owned an entry may still hold it open: the kit's user gets a new
// inode, never that one. A file with one link is linked to its aside name
// and copied from it into a new file at its own name (install removes the
// name, then makes the file exclusively, 0600, before it gives it away; a
// file made there meanwhile stops it). Anything else is set aside whole,
// and the kit makes its own anew.
std::string CommandForAnothers(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || !IsOnRootsWay(path)) return SetAsideCommand(path, st);
    const std::string aside = AsideFor(path, st);
    const std::string word = ShellWord(path);
    if (aside.empty() || word.empty()) return "";
    return "ln -T " + word + " " + ShellWord(aside) + " && install -o " + ShellWord(EffectiveUserName()) + " -m 0600 " +
           ShellWord(aside) + " " + word;
}

// What the administrator runs for an entry outside any terminal's tree
// that the kit leaves whole at a name of kind name.
std::string CommandFor(EntryName name, EntryFound found, const std::string& path, const struct stat& st)
{
    // What is not of the kind the kit wants at the name, whoever's, is set
    // aside whole: no copy, change of mode or owner makes it one.
    if (S_ISDIR(st.st_mode) != WantsDirectory(name)) return SetAsideCommand(path, st);
    const std::string word = ShellWord(path);
    if (word.empty()) return "";
    switch (found) {
        case EntryFound::AnotherUsers:
        case EntryFound::RootsWhileNotRoot:
            return CommandForAnothers(path, st);
        case EntryFound::OwnReadableByOthers:
            return CommandOnPath("chmod go= " + word, path, st.st_uid);
        case EntryFound::OwnOpenToOthers:
            return CommandOnPath(S_ISDIR(st.st_mode) ? "chmod 0700 " + word : "chmod go-w " + word, path, st.st_uid);
        // Another name of it may be another's: it is neither copied nor
        // changed.
        case EntryFound::OwnWithOtherLinks:
        case EntryFound::NotARegularFile:
            return SetAsideCommand(path, st);
        case EntryFound::Own:
            break;
    }
    return "";
}

// Whether the entry st describes at path, a name of kind name, wants a
// command at all: the kit takes it as it stands otherwise, or it stands
// aside for root already.
bool WantsCommand(EntryName name, const std::string& path, const struct stat& st)
{
    const bool fits = S_ISDIR(st.st_mode) == WantsDirectory(name) && kit_door::ClassifyEntry(st) == EntryFound::Own &&
                      kit_door::IsSettingsOwner(name, st);
    return !fits && !IsSetAsideForRoot(path, st);
}

// The advice outside any terminal's tree for an entry that wants a command:
// command's; for a name no command word can hold, to rename it; for one a
// user could change the way to, where no command runs with the kit user's
// rights, to name another in the settings.
std::string AdviceOutside(const std::string& command, const std::string& path)
{
    if (!command.empty()) return AdviceToRun(command);
    if (ShellWord(path) == "") return std::string("чтобы исправить, переименуйте его: ") + kNoWordForName;
    return IsOnRootsWay(path) ? "" : kNoCommandOffRootsWay;
}

}  // namespace

namespace kit_door {

EntryFound ClassifyEntry(const struct stat& st)
{
    if (!IsOwn(st)) return st.st_uid == 0 ? EntryFound::RootsWhileNotRoot : EntryFound::AnotherUsers;
    if (S_ISDIR(st.st_mode)) return (st.st_mode & 077) != 0 ? EntryFound::OwnOpenToOthers : EntryFound::Own;
    if (!S_ISREG(st.st_mode)) return EntryFound::NotARegularFile;
    if (st.st_nlink != 1) return EntryFound::OwnWithOtherLinks;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return EntryFound::OwnOpenToOthers;
    return (st.st_mode & 077) != 0 ? EntryFound::OwnReadableByOthers : EntryFound::Own;
}

bool IsTrustedName(EntryName name)
{
    return name == EntryName::KeyFile || name == EntryName::CaFile || name == EntryName::UsersCaFile ||
           name == EntryName::UsersKeyFile;
}

bool IsReadSettings(EntryName name)
{
    return name == EntryName::SharedSettings || name == EntryName::UserSettings || name == EntryName::CaFile ||
           name == EntryName::UsersCaFile;
}

bool IsSettingsOwner(EntryName name, const struct stat& st)
{
    if (!IsReadSettings(name)) return true;
    return st.st_uid == 0 || (name == EntryName::UserSettings && IsOwn(st));
}

bool IsTrustedOpenToWrites(EntryName name, const struct stat& st)
{
    if (IsReadSettings(name) && !IsSettingsOwner(name, st)) return false;
    return (IsTrustedName(name) || IsReadSettings(name)) && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ClassifyEntry(st) != EntryFound::AnotherUsers;
}

EntryAction ActionFor(EntryName name, const struct stat& st)
{
    if (IsTrustedOpenToWrites(name, st) || !IsSettingsOwner(name, st)) return EntryAction::Refuse;
    return kTable[static_cast<size_t>(name)][static_cast<size_t>(ClassifyEntry(st))];
}

}  // namespace kit_door

using kit_door::ActionFor;
using kit_door::ClassifyEntry;
using kit_door::IsSettingsOwner;
using kit_door::IsTrustedName;
using kit_door::IsTrustedOpenToWrites;

bool IsStoreCompanionName(const std::string& name)
{
    for (const std::string ending : kStoreCompanionEndings)
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

namespace {

// The settings table's judgement of the entry st describes at path, a
// regular file at a name of kind name, as the kit's user's.
SettingsJudgement Judged(EntryName name, const std::string& path, const struct stat& st)
{
    return JudgeSettingsFile(name, path, st, geteuid(), false);
}

// Whether the settings table words the advice for the entry st describes,
// at a name of kind name: a settings or trusted file, and whatever another
// user has at a key's name (that user's key).
bool SettingsTableSays(EntryName name, const struct stat& st)
{
    return SettingsRuleOf(name) != nullptr &&
           (S_ISREG(st.st_mode) || (IsTrustedName(name) && ClassifyEntry(st) == EntryFound::AnotherUsers));
}

// advice after a line's words, or nothing when there is none.
std::string AfterLine(const std::string& advice)
{
    return advice.empty() ? advice : "; " + advice;
}

}  // namespace

std::string EntryKindText(EntryName name)
{
    return kNameText[static_cast<size_t>(name)];
}

std::string EntryLine(EntryName name, const std::string& path, const struct stat& st, const std::string& terminal)
{
    const EntryAction action = ActionFor(name, st);
    const std::string entry =
        std::string(kNameText[static_cast<size_t>(name)]) + " " + RepairWord(path) + " (" + OwnerAndMode(st) + ")";
    if (IsSetAsideForRoot(path, st)) return entry + ": отложено для проверки администратором и не используется";
    if (action == EntryAction::Use || action == EntryAction::Remove) return "";
    switch (action) {
        case EntryAction::Refuse:
            if (S_ISREG(st.st_mode) && SettingsRuleOf(name) != nullptr)
                return entry + ": " + SettingsRefusalRu(name, path, st, Judged(name, path, st), EffectiveUserName());
            return entry + ": не используется и оставлено как есть" + AfterLine(RepairAdvice(name, path, st, terminal));
        case EntryAction::WriteBeside:
            return entry + ": оставлено как есть, запись идёт рядом" +
                   AfterLine(RepairAdvice(name, path, st, terminal));
        case EntryAction::SetAside:
            // The caller names where it went.
            return entry + ": не используется и откладывается целиком";
        default:
            return entry + ": закрыто для других пользователей, содержимое сохранено";
    }
}

std::string RepairAdvice(EntryName name, const std::string& path, const struct stat& st, const std::string& terminal)
{
    if (!terminal.empty()) return WantsCommand(name, path, st) ? RepairAdviceFor(terminal) : "";
    // Elsewhere a key file alone blocks the kit; lines go beside what stands
    // at their names.
    return IsTrustedName(name) || kit_door::IsReadSettings(name) ? RepairAdvice(name, path, st) : "";
}

std::string RepairAdvice(EntryName name, const std::string& path, const struct stat& st)
{
    if (!WantsCommand(name, path, st)) return "";
    // A key speaks for its user's terminal: another user's is theirs, and
    // no command copies it for this user or moves it from under them. What
    // another could have written in settings is never made trusted by a
    // command: the settings table says what puts it right.
    if (SettingsTableSays(name, st))
        return SettingsAdviceRu(name, path, st, Judged(name, path, st), EffectiveUserName());
    return AdviceOutside(CommandFor(name, ClassifyEntry(st), path, st), path);
}

std::string SetAsideAdvice(const std::string& path, const struct stat& st)
{
    return IsSetAsideForRoot(path, st) ? "" : AdviceOutside(SetAsideCommand(path, st), path);
}

bool IsRepairsAsideName(const std::string& name)
{
    const std::string older = ".older-";
    for (size_t found = name.find(older); found != std::string::npos; found = name.find(older, found + 1)) {
        size_t at = found + older.size();
        if (found == 0 || !TakesAt(name, &at, 14, IsDigit)) continue;
        if (EndsAsAside(name, at)) return true;
        if (TakesLetters(name, &at, 6) && EndsAsAside(name, at)) return true;
    }
    return false;
}

bool IsSetAsideForRoot(const std::string& path, const struct stat& st)
{
    const std::string name = GetFileName(path.c_str());
    return IsRepairsAsideName(name) || IsEarlierAsideName(name, st);
}

std::string ShellWord(const std::string& path)
{
    if (PrintableName(path) == path) return RepairWord(path);
    if (path.back() == '\n') return "";
    // printf reads the escapes back in dash and bash alike ($'...' is
    // bash's alone: dash reads "$" and a quoted word).
    std::string format;
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\'' && c != '\\' && c != '%') {
            format += c;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
        format += escape;
    }
    return "\"$(printf -- '" + format + "')\"";
}
