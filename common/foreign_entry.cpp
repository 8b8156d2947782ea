#include "common/foreign_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/kit_entry_table.h"
#include "common/kit_entry_walk.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/random_name.h"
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
    // is walked as every path the kit reads.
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
    "Директория",
    "Отложенное к удалению",
};

bool IsShellSafe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string("/._-+,:@%=").find(c) != std::string::npos;
}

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

// What an aside name adds to the entry's own: whose it was, and its inode.
std::string AsideEnding(const struct stat& st)
{
    return "." + UserName(st.st_uid) + "-" + std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// Whether the entry st describes at path stands at an aside name a command
// gave it already: there it is left for root to look at, and no command
// moves it on again.
bool StandsAside(const std::string& path, const struct stat& st)
{
    const std::string ending = AsideEnding(st);
    const size_t at = path.rfind(ending);
    if (at == std::string::npos || at == 0 || path[at - 1] == '/') return false;
    const size_t after = at + ending.size();
    if (after == path.size()) return true;
    if (path.size() != after + 1 + static_cast<size_t>(kAsideLetters) || path[after] != '-') return false;
    for (size_t i = after + 1; i < path.size(); ++i)
        if (path[i] < 'a' || path[i] > 'z') return false;
    return true;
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
// there when that is taken). Empty when no aside name is free.
std::string SetAsideCommand(const std::string& path, const struct stat& st)
{
    if (StandsAside(path, st)) return "";
    const std::string aside = AsideFor(path, st);
    if (aside.empty()) return "";
    const std::string word = ShellWord(path);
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
// and the kit makes its own anew, or says how root makes it where only root
// may. Root's directory that no other user may write is handed over as the
// handover hands over root's first tree: only root's entries in it, each of
// which the kit then judges as its user's; other users' stay theirs.
std::string CommandForAnothers(EntryFound found, const std::string& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode) && found == EntryFound::RootsWhileNotRoot && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return "chown -R --from=root " + ShellWord(EffectiveUserName()) + " " + ShellWord(path);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return SetAsideCommand(path, st);
    const std::string aside = AsideFor(path, st);
    if (aside.empty()) return "";
    const std::string word = ShellWord(path);
    return "ln -T " + word + " " + ShellWord(aside) + " && install -o " + ShellWord(EffectiveUserName()) + " -m 0600 " +
           ShellWord(aside) + " " + word;
}

// What the administrator runs for an entry the kit leaves whole at a name
// of kind name.
std::string CommandFor(EntryName name, EntryFound found, const std::string& path, const struct stat& st)
{
    // What is not of the kind the kit wants at the name, whoever's, is set
    // aside whole: no copy, change of mode or owner makes it one.
    if (S_ISDIR(st.st_mode) != WantsDirectory(name)) return SetAsideCommand(path, st);
    const std::string word = ShellWord(path);
    switch (found) {
        case EntryFound::AnotherUsers:
        case EntryFound::RootsWhileNotRoot:
            return CommandForAnothers(found, path, st);
        case EntryFound::OwnReadableByOthers:
            return "chmod go= " + word;
        case EntryFound::OwnOpenToOthers:
            return S_ISDIR(st.st_mode) ? "chmod 0700 " + word : "chmod go-w " + word;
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

EntryAction ActionFor(EntryName name, EntryFound found)
{
    return kTable[static_cast<size_t>(name)][static_cast<size_t>(found)];
}

}  // namespace kit_door

using kit_door::ActionFor;
using kit_door::ClassifyEntry;

bool IsStoreCompanionName(const std::string& name)
{
    for (const std::string ending : kStoreCompanionEndings)
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

namespace {

// advice after a line's words, or nothing when there is none.
std::string AfterLine(const std::string& advice)
{
    return advice.empty() ? advice : "; " + advice;
}

}  // namespace

std::string EntryLine(EntryName name, const std::string& path, const struct stat& st)
{
    const EntryFound found = ClassifyEntry(st);
    const EntryAction action = ActionFor(name, found);
    if (action == EntryAction::Use || action == EntryAction::Remove) return "";
    const std::string entry =
        std::string(kNameText[static_cast<size_t>(name)]) + " " + PrintableName(path) + " (" + OwnerAndMode(st) + ")";
    switch (action) {
        case EntryAction::Refuse:
            return entry + ": не используется и оставлено как есть" + AfterLine(RepairAdvice(name, path, st));
        case EntryAction::WriteBeside:
            return entry + ": оставлено как есть, запись идёт рядом" + AfterLine(RepairAdvice(name, path, st));
        case EntryAction::SetAside:
            // The caller names where it went.
            return entry + ": не используется и откладывается целиком";
        default:
            return entry + ": закрыто для других пользователей, содержимое сохранено";
    }
}

namespace {

std::string Advice(const std::string& command)
{
    return command.empty() ? command : "чтобы исправить, выполните: " + command;
}

}  // namespace

std::string RepairAdvice(EntryName name, const std::string& path, const struct stat& st)
{
    return Advice(CommandFor(name, ClassifyEntry(st), path, st));
}

std::string SetAsideAdvice(const std::string& path, const struct stat& st)
{
    return Advice(SetAsideCommand(path, st));
}

std::string ShellWord(const std::string& path)
{
    bool safe = !path.empty();
    for (char c : path) safe = safe && IsShellSafe(c);
    if (safe) return path;
    const std::string printable = PrintableName(path);
    if (printable == path) {
        std::string quoted = "'";
        for (char c : path) quoted += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
        return quoted + "'";
    }
    // A byte printed as an escape: the shell's $'...' reads those escapes
    // back (PrintableName's "\n", "\x1b", "\\"), so the command names the
    // very path.
    std::string quoted = "$'";
    for (char c : printable) quoted += c == '\'' ? std::string("\\'") : std::string(1, c);
    return quoted + "'";
}
