#include "terminal_repair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/foreign_entry.h"
#include "common/linux/profile_lock_file.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/user_name.h"
#include "entry_aside.h"
#include "lock_holders.h"
#include "repair_arguments.h"
#include "store_move.h"
#include "terminal_hand_back.h"
#include "terminal_owner.h"

namespace qor_repair {

namespace {

// Opening a lock file, or the turn's file, to lock it: read and written, as
// lockf takes only a file open for writing.
constexpr int kLockFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Root's directories nest no deeper in a terminal the kit made; a deeper one
// is left to root rather than hold a descriptor a level.
const int kDepthLimit = 16;

// The kit's names directly in a terminal, and the kind of entry it takes at
// each.
struct KitName
{
    std::string name;
    mode_t kind;  // S_IFDIR or S_IFREG
};

const std::vector<KitName>& KitNames()
{
    static const std::vector<KitName> names = {{"base", S_IFDIR},
                                               {"log", S_IFDIR},
                                               {profile_lock::kLockFileName, S_IFREG},
                                               {std::string(profile_lock::kLockFileName) + ".d", S_IFDIR}};
    return names;
}

// The kind the kit takes at name directly in a terminal; 0 for a name that
// is none of the kit's.
mode_t KitKindAt(const std::string& name)
{
    for (const KitName& kit : KitNames())
        if (kit.name == name) return kit.kind;
    return 0;
}

// Whether the profile root's entry at name is the shared "log", or what a
// run set aside of it: no partner's.
bool IsSharedLogName(const std::string& name)
{
    return name == "log" || name.compare(0, 10, "log.older-") == 0;
}

// Whether the entry at one of the kit's names in a terminal (st), where it
// takes kind, is what the kit takes there: the user's or root's, of its
// kind, a file with one link.
bool IsKits(mode_t kind, const struct stat& st, uid_t uid)
{
    return IsRootsOrUsers(st, uid) && (st.st_mode & S_IFMT) == kind && (S_ISDIR(st.st_mode) || st.st_nlink == 1);
}

// Why an entry at one of the kit's names is not what the kit takes.
std::string UnlikeKits(const struct stat& st, uid_t uid)
{
    if (!IsRootsOrUsers(st, uid)) return "another user's";
    if (S_ISLNK(st.st_mode)) return "a symbolic link, not followed";
    if (S_ISREG(st.st_mode) && st.st_nlink != 1)
        return std::to_string(st.st_nlink) + " links: a hard link may be another's name for it";
    return "not of the kind the kit makes there";
}

// The directory at name in the one open on fd, at path, opened without
// following a link: -1 when nothing is there, or when it is no directory
// (said unless onWay: a named terminal's way then sets it aside).
int OpenDirectoryOrSay(int fd, const std::string& name, const std::string& path, bool onWay)
{
    const int opened = openat(fd, name.c_str(), kDirectoryFlags);
    if (opened >= 0 || errno == ENOENT) return opened;
    if (errno != ELOOP && errno != ENOTDIR) ThrowErrno(path);
    if (!onWay) Say("left as it is: " + RepairWord(path) + " (not a directory)");
    return -1;
}

// A partner's or location's directory, open on fd, at path, closed to
// others' writes: root's, its mode kept but for group's and others' write
// and the special bits, so that a directory of root's that others could
// not read before (a backup, say) is not opened to them. A named
// terminal's way is opened to the register users after (OpenTerminal).
void CloseAbove(int fd, const std::string& path)
{
    struct stat st;
    if (fstat(fd, &st) != 0) ThrowErrno(path);
    CloseDirectory(fd, st.st_mode & 0755, path);
}

// The refusal of a link of root's or of the terminal's user (st) at name
// in the directory open on fd, at path, on a terminal's way: no other user
// could have put it there, so it may be root's own move of the site's data
// elsewhere, which a directory made at its name would leave behind.
Refused OwnLink(int fd, const std::string& name, const std::string& path, const struct stat& st)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(fd, name.c_str(), target, sizeof target);
    if (length < 0) ThrowErrno(path);
    return Refused(RepairWord(path) + " (" + Described(st) + ") leads to " +
                   Quoted(PrintableName(std::string(target, static_cast<size_t>(length)))) +
                   ", where the site's data may lie: it is not followed and nothing is made at its name; move the "
                   "directory it leads to into its place");
}

// A directory at name in the one open on fd (at above) on a terminal's way:
// made where missing, after what else stands at its name (another user's
// link, a file) is set aside whole; a link of root's or the terminal's
// user's refused (OwnLink).
void MakeDirectoryWhereMissing(int fd, const std::string& above, const std::string& name,
                               const TerminalTarget& terminal, const std::string& stamp)
{
    struct stat st;
    if (LstatAt(fd, name, &st)) {
        if (S_ISDIR(st.st_mode)) return;
        if (S_ISLNK(st.st_mode) && IsRootsOrUsers(st, terminal.user.uid))
            throw OwnLink(fd, name, above + "/" + name, st);
        SetAsideSaid(fd, above, name, st, "not a directory, not followed", stamp);
    }
    if (mkdirat(fd, name.c_str(), 0700) != 0) ThrowErrno(above + "/" + name);
    Say(RepairWord(above + "/" + name) + ": made");
}

// The terminal's directory, walked to from the profile root through the
// partner's and location's directories (root's, 0755); each made where
// missing (MakeDirectoryWhereMissing: Refused for a link of root's or the
// user's). Refused where it, a directory on its way, or its base or log
// lies on another mount than the profile root (RefuseOtherMount). The
// location's directory left open on *location.
int OpenTerminal(int rootFd, const std::string& root, const TerminalTarget& terminal, const std::string& stamp,
                 HeldFd* location)
{
    HeldFd fd(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (fd.Get() < 0) ThrowErrno(root);
    const Mount rootMount = MountOf(rootFd, ".", root);
    std::string above = root;
    for (size_t depth = 0; depth < terminal.names.size(); ++depth) {
        const std::string& name = terminal.names[depth];
        const std::string path = above + "/" + name;
        MakeDirectoryWhereMissing(fd.Get(), above, name, terminal, stamp);
        RefuseOtherMount(fd.Get(), name, path, rootMount, terminal.path);
        HeldFd below(openat(fd.Get(), name.c_str(), kDirectoryFlags));
        if (below.Get() < 0) ThrowErrno(path);
        if (depth == 2) *location = std::move(fd);
        fd = std::move(below);
        if (depth < 2) CloseDirectory(fd.Get(), 0755, path);
        above = path;
    }
    // The kit's directories in it too: what stands at their names is set
    // aside by a rename, the store's checked copy renamed in.
    for (const char* name : {"base", "log"}) {
        struct stat st;
        if (LstatAt(fd.Get(), name, &st) && S_ISDIR(st.st_mode))
            RefuseOtherMount(fd.Get(), name, above + "/" + name, rootMount, terminal.path);
    }
    return fd.Release();
}

// The refusal of a terminal whose lock (or turn) at path a process holds.
Refused InUse(const std::string& path, const LockHolder& holder, const TerminalTarget& terminal)
{
    return Refused(RepairWord(path) + " is in use by " + holder.text + ", nothing in " + RepairWord(terminal.path) +
                   " changed; stop it");
}

// The file open on fd (at path) locked as the kit locks it (lockf, never
// waiting); refused while another process holds it.
void LockOrRefuse(int fd, const std::string& path, const TerminalTarget& terminal)
{
    while (lockf(fd, F_TLOCK, 0) != 0) {
        if (errno != EACCES && errno != EAGAIN) ThrowErrno(path);
        // A holder that let go meanwhile: lock again.
        const LockHolder holder = LockHolderOf(fd, path, terminal.user.uid);
        if (holder.held) throw InUse(path, holder, terminal);
    }
}

// Who holds a lock on the regular file at the lock file's name (st):
// another user's file is never opened (an open waits while its owner holds
// a lease on it), but looked up in the kernel's table of locks; root's or
// the user's is opened as it is locked, read and written (Leased while a
// lease on it would make that open wait: before anything changed).
LockHolder LockFileHolder(int terminalFd, const struct stat& st, const std::string& path, uid_t uid)
{
    if (!IsRootsOrUsers(st, uid)) return ListedHolderOf(st, uid);
    const HeldFd fd(OpenJudged(terminalFd, profile_lock::kLockFileName, st, kLockFlags, path));
    return LockHolderOf(fd.Get(), path, uid);
}

// Why the entry at the lock file's name (st) is set aside, not taken as
// the kit's own: empty when it is taken. Refused (InUse) while a process
// that may be a kit holds a lock on it, whoever's it is, or any process one
// on a file no other user could open: only a lock file another user could
// open, locked by no kit, is set aside, as the kit's start does.
std::string UnlikeLockFile(int terminalFd, const struct stat& st, const TerminalTarget& terminal)
{
    const std::string name = profile_lock::kLockFileName;
    const std::string path = terminal.path + "/" + name;
    if (S_ISREG(st.st_mode)) {
        const LockHolder holder = LockFileHolder(terminalFd, st, path, terminal.user.uid);
        if (holder.held && (holder.maybeKit || (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) == 0))
            throw InUse(path, holder, terminal);
        if (holder.held) return "locked by " + holder.text + ", no kit of the terminal's, and others may open it";
    }
    return IsKits(KitKindAt(name), st, terminal.user.uid) ? "" : UnlikeKits(st, terminal.user.uid);
}

// Whether the entry st describes is what the kit makes at its turn's names
// (kind): the user's or root's, closed to others, a file with one link.
bool IsPrivateKits(mode_t kind, const struct stat& st, uid_t uid)
{
    return IsKits(kind, st, uid) && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The entry at name (st) in the directory open on fd, at directory, in the
// terminal, set aside whole in that directory and said (SetAsideSaid), its
// new path kept in job.setAside: root's or the user's alone.
void SetAsideInTerminal(int fd, const std::string& directory, const std::string& name, const struct stat& st,
                        const std::string& why, TerminalJob& job)
{
    job.setAside.insert(directory + "/" + SetAsideSaid(fd, directory, name, st, why, job.stamp));
}

// The entry at name (of kind) in the directory open on fd, at directory,
// opened (a file read and written): what else stands there set aside whole
// first (unlike says why, or nothing for what is taken), one made where
// missing, the user's, its line added to made (said once the lock is held:
// whoever reads a line sees the lock held).
int OpenOrMake(int fd, const std::string& directory, const std::string& name, mode_t kind,
               const std::function<std::string(const struct stat&)>& unlike, TerminalJob& job,
               std::vector<std::string>* made)
{
    const RepairUser& user = job.terminal.user;
    const std::string path = directory + "/" + name;
    const bool isDirectory = kind == S_IFDIR;
    struct stat st;
    bool found = LstatAt(fd, name, &st);
    const std::string why = found ? unlike(st) : "";
    if (!why.empty()) {
        SetAsideFromTerminal(fd, directory, name, st, why, job);
        found = false;
    }
    const int flags = isDirectory ? kDirectoryFlags : kLockFlags;
    if (found) return OpenJudged(fd, name, st, flags, path);
    // A file made anew (O_EXCL) is the one opened; a directory made, open
    // to others' renames until the terminal is closed, is root's as made.
    HeldFd opened(isDirectory ? (mkdirat(fd, name.c_str(), 0700) == 0 ? openat(fd, name.c_str(), flags) : -1)
                              : openat(fd, name.c_str(), flags | O_CREAT | O_EXCL, 0600));
    if (opened.Get() < 0 || fstat(opened.Get(), &st) != 0) ThrowErrno(path);
    if (st.st_uid != 0) throw SystemFailure(ESTALE, path, "replaced while looked at");
    if (fchown(opened.Get(), user.uid, user.gid) != 0) ThrowErrno(path);
    made->push_back(RepairWord(path) + ": made, " + user.name + "'s, " + (isDirectory ? "0700" : "0600"));
    return opened.Release();
}

// Why the entry st describes is set aside rather than taken as the kit's
// turn (its directory, or its file: kind): empty when it is taken.
std::string UnlikeTurn(const struct stat& st, mode_t kind, uid_t uid)
{
    if (IsPrivateKits(kind, st, uid)) return "";
    return IsKits(kind, st, uid) ? "others may open it" : UnlikeKits(st, uid);
}

// The terminal's lock as the repair holds it for the whole of the
// terminal's run.
struct TerminalLock
{
    HeldFd turnDirectory;
    HeldFd turn;
    HeldFd file;
};

// The terminal's lock taken as the kit takes it and held: first the turn
// (the file "turn" in this_profile_locked.d, which a kit that starts
// meanwhile is then refused, before it could take the repair's lock file
// for no kit's and replace it), then the lock file, made where missing (a
// kit that ended removed it), as the kit makes them: the user's, 0700 and
// 0600. Refused (InUse) while a process holds either, as UnlikeLockFile
// says, or a lease on either makes an open wait, before anything changes.
TerminalLock TakeTerminalLock(int terminalFd, TerminalJob& job)
{
    const TerminalTarget& terminal = job.terminal;
    const uid_t uid = terminal.user.uid;
    const std::string name = profile_lock::kLockFileName;
    const auto unlikeLockFile = [&](const struct stat& entry) { return UnlikeLockFile(terminalFd, entry, terminal); };
    TerminalLock lock;
    std::vector<std::string> made;
    const std::string turnName = name + ".d";
    const std::string turnPath = terminal.path + "/" + turnName;
    try {
        // Refused before anything changes.
        struct stat st;
        if (LstatAt(terminalFd, name, &st)) unlikeLockFile(st);
        lock.turnDirectory = HeldFd(OpenOrMake(
            terminalFd, terminal.path, turnName, S_IFDIR,
            [&](const struct stat& entry) { return UnlikeTurn(entry, S_IFDIR, uid); }, job, &made));
        lock.turn = HeldFd(OpenOrMake(
            lock.turnDirectory.Get(), turnPath, "turn", S_IFREG,
            [&](const struct stat& entry) { return UnlikeTurn(entry, S_IFREG, uid); }, job, &made));
        LockOrRefuse(lock.turn.Get(), turnPath + "/turn", terminal);
        lock.file = HeldFd(OpenOrMake(terminalFd, terminal.path, name, S_IFREG, unlikeLockFile, job, &made));
        LockOrRefuse(lock.file.Get(), terminal.path + "/" + name, terminal);
    } catch (const Leased& leased) {
        for (const std::string& line : made) Say(line);
        throw InUse(leased.Path(), {true, true, leased.Holder() + ", which holds a lease on it"}, terminal);
    } catch (...) {
        // What was made stays: said before the refusal.
        for (const std::string& line : made) Say(line);
        throw;
    }
    for (const std::string& line : made) Say(line);
    return lock;
}

// Whether name, in the directory open on fd, still names the file open on
// held: SystemFailure (ESTALE) for path otherwise. Another user could rename
// what the lock was taken on until the terminal was closed to them.
void StillNamed(int fd, const std::string& name, int held, const std::string& path)
{
    struct stat st;
    if (fstat(held, &st) != 0) ThrowErrno(path);
    if (!NamesFile(fd, name, st))
        throw SystemFailure(ESTALE, path, "replaced while the repair took the terminal's lock");
}

// The lock, once the terminal is closed, still at the names it was taken at.
void CheckTerminalLock(int terminalFd, const TerminalTarget& terminal, const TerminalLock& lock)
{
    const std::string name = profile_lock::kLockFileName;
    StillNamed(terminalFd, name + ".d", lock.turnDirectory.Get(), terminal.path + "/" + name + ".d");
    StillNamed(lock.turnDirectory.Get(), "turn", lock.turn.Get(), terminal.path + "/" + name + ".d/turn");
    StillNamed(terminalFd, name, lock.file.Get(), terminal.path + "/" + name);
}

void HandOver(int fd, const std::string& path, int depth, TerminalJob& job);

// The entry (st) at entry named as left as it is, and why.
void NameLeft(TerminalJob& job, const std::string& entry, const struct stat& st, const std::string& why)
{
    job.left.Add(RepairWord(entry) + " (" + Described(st) + "): " + why);
}

// A directory of root's or the user's at name (st) in the one open on fd,
// at entry: closed (0700), walked, then root's handed over; one on another
// file system, or too deep, named.
void HandOverDirectory(int fd, const std::string& entry, const std::string& name, const struct stat& st, int depth,
                       TerminalJob& job)
{
    if (st.st_dev != job.device) {
        NameLeft(job, entry, st, "another file system, not entered");
        return;
    }
    if (depth >= kDepthLimit) {
        NameLeft(job, entry, st, "deeper than " + std::to_string(kDepthLimit) + " levels, not entered");
        return;
    }
    const HeldFd below(OpenJudged(fd, name, st, kDirectoryFlags, entry));
    if (fchmod(below.Get(), 0700) != 0) ThrowErrno(entry);
    HandOver(below.Get(), entry, depth + 1, job);
    if (st.st_uid == 0 && fchown(below.Get(), job.terminal.user.uid, job.terminal.user.gid) != 0) ThrowErrno(entry);
    SayChanged(entry, st, st.st_uid == 0 ? job.terminal.user.uid : st.st_uid, 0700);
}

// A regular file of root's or the user's at name (st) in the one open on
// fd, at entry, depth levels below the terminal: root's with one link
// handed over through its own descriptor; root's with more named, as a hard
// link may be another's name for it. The lock file, whose lock the repair
// holds, is closed to others (0600) as the kit's start closes it.
void HandOverFile(int fd, const std::string& entry, const std::string& name, const struct stat& st, int depth,
                  TerminalJob& job)
{
    const mode_t was = st.st_mode & 07777;
    const mode_t mode = depth == 0 && name == profile_lock::kLockFileName ? 0600 : was;
    if (st.st_uid != 0 && mode == was) return;
    if (st.st_nlink != 1) {
        if (st.st_uid == 0)
            job.left.Add(RepairWord(entry) + " (" + Described(st) + ", " + std::to_string(st.st_nlink) +
                         " links): root's; a hard link may be another's name for it");
        return;
    }
    const HeldFd file(OpenJudged(fd, name, st, kFileFlags, entry));
    const uid_t owner = st.st_uid == 0 ? job.terminal.user.uid : st.st_uid;
    if (owner != st.st_uid && fchown(file.Get(), owner, job.terminal.user.gid) != 0) ThrowErrno(entry);
    if (mode != was && fchmod(file.Get(), mode) != 0) ThrowErrno(entry);
    SayChanged(entry, st, owner, mode);
}

// Why another user's entry at name, depth levels below the terminal (kits:
// directly in its base or log), is set aside.
std::string WhyTheirs(const std::string& name, int depth, bool kits)
{
    // Another user's in base or log that others could write in bears
    // whatever name that user gave it.
    if (IsRepairsAsideName(name)) return "another user's, set aside by an earlier run or so named by its owner";
    if (depth == 0 && KitKindAt(name) != 0) return "another user's";
    return kits ? "another user's, in the kit's directory" : "another user's";
}

// The entry at name in the directory open on fd, at path, depth levels
// below the terminal (kits: that directory is the terminal's base or log),
// judged as HandOver says.
void HandOverEntry(int fd, const std::string& path, const std::string& name, int depth, bool kits, TerminalJob& job)
{
    const uid_t uid = job.terminal.user.uid;
    const std::string entry = path + "/" + name;
    struct stat st;
    if (!LstatAt(fd, name, &st)) throw SystemFailure(ENOENT, entry);
    const mode_t kitKind = depth == 0 ? KitKindAt(name) : 0;
    // Another user's, whatever its name, under that name where only root
    // reaches it. Root's or the user's at an aside name is never set aside
    // again: renamed, it would only gather another ending.
    if (!IsRootsOrUsers(st, uid))
        job.others.Take(fd, path, name, st, WhyTheirs(name, depth, kits));
    else if (IsRepairsAsideName(name))
        NameLeft(job, entry, st,
                 std::string(job.setAside.count(entry) != 0 ? "set aside by this run" : "set aside by an earlier run") +
                     "; root looks at it, then removes it");
    else if (kitKind != 0 && !IsKits(kitKind, st, uid))
        SetAsideInTerminal(fd, path, name, st, UnlikeKits(st, uid), job);
    else if (IsStoreWorkName(name) && path == job.terminal.path + "/base")
        SetAsideInTerminal(fd, path, name, st, "left by a run cut short on its way to or from the store's name", job);
    else if (S_ISDIR(st.st_mode))
        HandOverDirectory(fd, entry, name, st, depth, job);
    else if (S_ISREG(st.st_mode))
        HandOverFile(fd, entry, name, st, depth, job);
    else if (st.st_uid == 0)
        NameLeft(job, entry, st, "root's");
}

// What is in the directory open on fd (closed already: root's or the
// user's, 0700), at path, depth levels below the terminal: every entry of
// another user's, wherever it stands and whatever its name, set aside whole
// where only root reaches it (job.others), never left in a directory the
// user is given; set aside whole in its own directory what of root's or the
// user's stands at the kit's names in the terminal unlike what the kit
// takes there; each other directory of root's or the user's closed, then
// walked, then root's handed over, so that none is the user's while
// another's entry is in it; root's regular files with one link handed
// over, the lock file closed (0600); the rest named in job.left, what this
// run or an earlier one set aside among them, neither entered nor changed.
// In the terminal's base, the store is judged first (MoveStore).
//
// Nothing here is acted on by a path: a name is judged and acted on
// relative to fd, in a directory no one but root may change, and a
// directory or file through the descriptor it was opened on.
//
// Root's files are handed over as the handover hands them over: what others
// could open before may still be open, and the kit's first start puts a new
// inode in its place before writing into it (a log others may read or write
// is set aside whole), so that nothing held from before sees what the kit
// writes. A root's file with more than one link stays root's: a hard link
// may be another's name for it.
void HandOver(int fd, const std::string& path, int depth, TerminalJob& job)
{
    const std::string base = job.terminal.path + "/base";
    const bool kits = depth == 1 && (path == base || path == job.terminal.path + "/log");
    const std::set<std::string> judged = path == base ? MoveStore(fd, path, job) : std::set<std::string>();
    for (const std::string& name : SortedNames(fd, path))
        if (judged.count(name) == 0) HandOverEntry(fd, path, name, depth, kits, job);
}

// The refusal of a terminal that is another user's (owners), its
// directory st, for the run targets asks: nothing in it changed. Its
// command repairs it for that user, where that run would take it.
void RefuseAnothers(const struct stat& st, const TerminalOwners& owners, const RepairTargets& targets,
                    const TerminalTarget& terminal)
{
    const std::string whose = owners.theirsAlone
                                  ? UserName(owners.users[0]) + "'s terminal, not " + terminal.user.name + "'s"
                                  : std::string("no one user's terminal");
    const std::string text = RepairWord(terminal.path) + " (" + Described(st) + "): " + owners.said + ": " + whose +
                             ": the repair never hands one user's terminal to another: nothing in it changed";
    if (!owners.theirsAlone) {
        Refuse(text + "; root looks at what it holds");
        return;
    }
    const std::string owner = UserName(owners.users[0]);
    std::string names;
    for (const std::string& name : terminal.names) names += (names.empty() ? "" : "/") + name;
    Refuse(text, TerminalCommand(targets.program, targets.root, owner + "=" + names),
           "; to repair it for " + owner + ", whose it is, run: ");
}

}  // namespace

void SetAsideFromTerminal(int fd, const std::string& directory, const std::string& name, const struct stat& st,
                          const std::string& why, TerminalJob& job)
{
    if (IsRootsOrUsers(st, job.terminal.user.uid))
        SetAsideInTerminal(fd, directory, name, st, why, job);
    else
        job.others.Take(fd, directory, name, st, why);
}

void ClosePartners(int rootFd, const std::string& root, const std::vector<TerminalTarget>& terminals)
{
    // "PARTNER" and "PARTNER/LOCATION" on a named terminal's way.
    std::set<std::string> way;
    for (const TerminalTarget& terminal : terminals) {
        way.insert(terminal.names[0]);
        way.insert(terminal.names[0] + "/" + terminal.names[1]);
    }
    for (const std::string& partner : SortedNames(rootFd, root)) {
        if (IsSharedLogName(partner) || IsStoreWorkName(partner)) continue;
        const std::string partnerPath = root + "/" + partner;
        const HeldFd partnerFd(OpenDirectoryOrSay(rootFd, partner, partnerPath, way.count(partner) != 0));
        if (partnerFd.Get() < 0) continue;
        CloseAbove(partnerFd.Get(), partnerPath);
        for (const std::string& location : SortedNames(partnerFd.Get(), partnerPath)) {
            const std::string locationPath = partnerPath + "/" + location;
            const HeldFd locationFd(
                OpenDirectoryOrSay(partnerFd.Get(), location, locationPath, way.count(partner + "/" + location) != 0));
            if (locationFd.Get() >= 0) CloseAbove(locationFd.Get(), locationPath);
        }
    }
}

void RepairTerminal(int rootFd, const RepairTargets& targets, const TerminalTarget& terminal)
{
    HeldFd terminalFd;
    HeldFd locationFd;
    try {
        terminalFd = HeldFd(OpenTerminal(rootFd, targets.root, terminal, targets.stamp, &locationFd));
    } catch (const Refused& refusal) {
        Refuse(refusal, terminal.command);
        return;
    }
    struct stat st;
    if (fstat(terminalFd.Get(), &st) != 0) ThrowErrno(terminal.path);
    // Whose it is, before anything in it changes: whatever command named
    // this user, another user's terminal is never given to it but with
    // --hand-over, which no printed command carries.
    const TerminalOwners owners = OwnersOf(st, KitEntriesIn(terminalFd.Get()), terminal.user.uid);
    if (!owners.users.empty() && !targets.handOver) {
        RefuseAnothers(st, owners, targets, terminal);
        return;
    }
    const std::string location = terminal.path.substr(0, terminal.path.rfind('/'));
    TerminalJob job{terminal,
                    targets.stamp,
                    st.st_dev,
                    NamedList("left as it is in " + RepairWord(terminal.path)),
                    rootFd,
                    {},
                    RootsAside(locationFd.Get(), location, terminal.names.back(), targets.stamp)};
    // Held until the terminal is its user's: a program that starts meanwhile
    // is refused.
    TerminalLock lock;
    try {
        lock = TakeTerminalLock(terminalFd.Get(), job);
    } catch (const Refused& refusal) {
        Refuse(refusal, terminal.command);
        return;
    }
    if (!owners.users.empty())
        Say(RepairWord(terminal.path) + " (" + Described(st) + "): " + owners.said + ": given to " +
            terminal.user.name +
            ", as --hand-over asks: what is another user's in it is set aside where only root reaches it");
    // Closed only while the repair works in it, and given back to its user
    // however the run ends: its line says whose it ends.
    TerminalHandBack handBack(terminalFd.Get(), terminal);
    CloseDirectory(terminalFd.Get(), 0700, terminal.path, false);
    CheckTerminalLock(terminalFd.Get(), terminal, lock);
    HandOver(terminalFd.Get(), terminal.path, 0, job);
    // A terminal whose name ends in a newline has no word for ls.
    const std::string word = ShellWord(terminal.path);
    job.left.End(word.empty() ? word : "ls -laR " + word);
    handBack.Finish();
    // What of another user's it held is said as it was set aside, where only
    // root reaches it.
    const bool changed = st.st_uid != terminal.user.uid || (st.st_mode & 07777) != 0700;
    Say(RepairWord(terminal.path) + (changed ? " (" + Described(st) + "): now " : ": ") + terminal.user.name +
        "'s, 0700");
}

}  // namespace qor_repair
