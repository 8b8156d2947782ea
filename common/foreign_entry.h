// What the kit does with an entry it finds at a name it uses but did not
// make. Earlier kits left their trees and log directories open to every
// local user, so at any such name there may stand another user's file, a
// file of the kit's own user that another user can write or has linked
// elsewhere, or root's. Whatever it is may hold someone's rows or lines:
// nothing of the kind is deleted, truncated or overwritten unless it is the
// kit user's own and its content is kept; another user's entry never blocks
// a start for good unless the kit cannot go on without taking it (a store),
// and then the start is refused with a line that gives the command that
// puts it right (in a terminal's tree, that terminal's one repair).
// Every place that meets such an entry reaches it through the one door to
// the kit's names (kit_entry.h), which asks this table.
#pragma once

#include <sys/stat.h>

#include <string>

// What kind of name the kit found an entry at.
enum class EntryName
{
    Store,           // the operation store's database
    StoreCompanion,  // its journal, -wal or -shm: played back into the store, so rows too
    KeyFile,         // the terminal's key file root's settings name (its key and certificate): only read, a secret
    Lock,            // the profile's lock file
    Turn,            // the profile lock's turn directory and file
    LogFile,         // a log file at its configured name
    LogBackup,       // a rolling log's numbered backup
    DayArchive,      // the log manager's zip of a day
    TreeDirectory,   // a directory in a terminal's tree ("base", "log", or one below)
    FrameworkLog,    // a day log the framework's log writer keeps
    WrittenKey,      // key.pem or ca.pem, written from the PKCS#12 file at each start
    Settings,        // a profile's env_vars.xml, rewritten on a version change
    SharedSettings,  // settings every user's kit reads (env_vars.xml, a .logconf, qor.conf): root's alone
    UserSettings,    // one user's settings (tessik.<user>.xml): root's or that user's, written by no one else
    CaFile,          // the CA file root's settings name (a shared setting, root's kit's): every kit trusts it
    UsersCaFile,     // the CA file the kit user's own settings name (a setter, tessik.<user>.xml): root's alone
    UsersKeyFile,    // the key file the kit user's own settings name: its own or root's; root's gets no command
    PathDirectory,   // a directory the walk to a kit's path makes (OpenOwnDirectory judges it)
    SetAside         // what a removal renamed aside (".qor-removed-…")
};

// What stands there, from one fstatat (no link followed) and the effective
// user. Root's entries count as the kit's own when root runs it.
enum class EntryFound
{
    Own,                  // the effective user's regular file with one link, or directory, closed to others
    OwnReadableByOthers,  // the same, but a file group or others may read (not write): what a descriptor
                          // they opened earlier reads is what the kit writes next
    OwnOpenToOthers,      // the same, but a file group or others may write, or a directory they may enter
    OwnWithOtherLinks,    // the effective user's regular file that another name links to as well
    AnotherUsers,         // another user's entry, of any kind
    RootsWhileNotRoot,    // root's entry, of any kind, while the kit runs as another user
    NotARegularFile       // the effective user's link, FIFO, socket or device
};

// The one thing the kit does with it.
enum class EntryAction
{
    Use,                     // take it as it stands (a name only passed by: leave it)
    ReplaceWithPrivateCopy,  // made the user's alone, content kept: a log file set aside whole under a
                             // name never written again and a fresh one made; a store copied whole
                             // (SQLite's backup) into a private file that takes its name; a directory
                             // closed to others in place
    WriteBeside,             // leave it whole and write to a free name beside it
    SetAside,                // never read: renamed whole to an aside name, and the kit goes on without it
    Remove,                  // it holds nobody's rows or lines: remove it
    Refuse                   // leave it whole and refuse, with EntryLine's line
};

// The endings of the files SQLite keeps beside a database, the -shm (an
// index it rebuilds from the -wal) last, as they are removed.
constexpr const char* kStoreCompanionEndings[] = {"-wal", "-journal", "-shm"};

// Whether name ends as a file SQLite keeps beside a database ("qor.db3-
// journal", "-wal", "-shm"): the store judges what stands there at each
// start (EntryName::StoreCompanion) and sets aside what it did not write.
bool IsStoreCompanionName(const std::string& name);

// The kind of name as a line names it ("Файл общих настроек").
std::string EntryKindText(EntryName name);

// The line for an entry left whole (refused, or written beside): the kind of
// name, the entry's path as a word of the one maker (RepairWord), its owner
// and mode (and how many names a file with other hard links has), and the
// command an administrator runs to put it right (RepairAdvice), last; for
// one set aside, or one at a name the repair
// set it aside to (IsSetAsideForRoot), whoever's, no command. Otherwise
// empty for an entry the table uses as it stands. terminal is the directory of the terminal whose
// tree holds the entry ("/var/lib/qor/1/shop/2"), empty outside any.
std::string EntryLine(EntryName name, const std::string& path, const struct stat& st, const std::string& terminal);

// "чтобы исправить, выполните: …" for the entry at path, a name of kind
// name, as st describes it, that the kit does not take as it stands; empty
// for one it takes already, or one at a name the repair set it aside to.
// In a terminal's tree (terminal its directory) the command is that
// terminal's one repair (RepairAdviceFor), which sets aside whole what is
// not the kit user's or not of the kind the kit wants there. Outside any
// (terminal empty) only a key or CA file (in /etc, say) gets a command,
// written for it alone (the three-argument form); lines go beside what
// stands at their names elsewhere, and need none.
std::string RepairAdvice(EntryName name, const std::string& path, const struct stat& st, const std::string& terminal);

// The command written for the entry alone, as the four-argument form gives
// it for a key file outside any terminal's tree: nothing it names is
// removed, and what may hold someone's rows or lines stays whole at an
// aside name (whose it was and its inode,
// "/etc/qor/key.p12.root-1234", or that name with random letters after it
// when another entry stands there). A settings, key or CA file (a regular
// file, and whatever another user has at a key's name) is put right as
// the settings table says (settings_rules.h): another user's key gets no
// command, the advice saying whose it is and that each user names its own;
// what another could have written at a name root chose is never made
// trusted by a command, but set aside by the move; a file closed by a
// command is closed with its owner's rights (CommandOnPath), and root's
// file a user's own settings named gets none. Anything else of another
// user's, which that user may still hold open, is never given away: a file
// with one link becomes the kit user's new 0600 copy ("ln -T
// /var/…/f /var/…/f.root-1234 && install -o register1 -m 0600
// /var/…/f.root-1234 /var/…/f"), the other's kept whole at the aside name;
// a file with other hard links, anyone's, or anything else of another
// user's is set aside whole (SetAsideAdvice). A command names only a way
// no user but root can change (IsOnRootsWay), and what moves or hands over
// an entry is not given elsewhere, the advice saying to name a file on
// such a way in the settings (kNoCommandOffRootsWay). A name whose last
// byte is a newline cannot be written as a command word (ShellWord): the
// advice then says to rename it.
std::string RepairAdvice(EntryName name, const std::string& path, const struct stat& st);

// "чтобы исправить, выполните: …" with the command that sets the entry at
// path, as st describes it, aside whole to a free aside name ("ln -T
// /etc/…/key.p12 /etc/…/key.p12.register1-1234 && unlink /etc/…/key.p12";
// ln never replaces a name, unlike mv onto a file; "mv -T" for a
// directory), so that the kit makes its own at path: for an entry outside
// any terminal's tree that the kit can only go on without, whoever's it is.
// Empty when no free aside name was found.
std::string SetAsideAdvice(const std::string& path, const struct stat& st);

// Whether name is one the repair sets an entry aside to: "<name>.older-<14
// digits>", with "-" and six small letters after it when that was taken,
// and a store companion's ending after that.
bool IsRepairsAsideName(const std::string& name);

// Whether the entry st describes at path stands at a name an administrator's
// repair set it aside to, for root to look at: "<name>.older-<14 digits>",
// with "-" and six small letters after it when that was taken, and a store
// companion's ending after that ("qor.db3.older-20261216120000-wal"); or, as
// earlier kits' commands named it, "<name>.<owner>-<inode>" of this very
// entry, with "-" and eight small letters after it. The kit names it and
// never uses it.
bool IsSetAsideForRoot(const std::string& path, const struct stat& st);

// The words the line refusing another register user's terminal ends in
// (-593): no repair of this user's is that terminal's, and tessik, which
// finds them, says how to check it as its user.
constexpr const char kAnotherUsersTerminal[] =
    "это терминал другого пользователя: проверьте его от имени этого пользователя";

// path as one word of a POSIX shell command that dash and bash read alike,
// and printable: plain or in single quotes as RepairWord writes it when
// PrintableName keeps it as it is; otherwise "$(printf -- '…')" in double
// quotes, every byte but printable ASCII (and ', \, %) as an octal escape.
// Empty for a name whose last byte is a newline, which command
// substitution would drop.
std::string ShellWord(const std::string& path);
