#include "store_move.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "common/kit_entry.h"
#include "common/write_all.h"
#include "as_writer.h"
#include "common/foreign_entry.h"
#include "confined_vfs.h"
#include "entry_aside.h"
#include "integrity_check.h"
#include "repair_lines.h"
#include "stat_calls.h"

namespace qor_repair {

namespace {

// The store and the files SQLite keeps beside it, in a terminal's "base":
// a journal or -wal it plays into the store, a -shm it makes anew. In this
// order their moves are made and said.
const char kStore[] = "qor.db3";
const char* const kStoreFiles[] = {"qor.db3", "qor.db3-journal", "qor.db3-wal", "qor.db3-shm"};
const char* const kPlayedIn[] = {"qor.db3-journal", "qor.db3-wal"};
// What of SQLite's check a line says: its first findings.
const size_t kFindingsSaid = 3;
// SQLite's own bound for a plain "PRAGMA integrity_check".
const int kCheckedErrors = 100;
// How much of a store's file is read at a time as it is copied.
const size_t kChunk = 1 << 20;
// The check's own bound, not the kit's second for a start's repairs: root
// runs the repair once, and an honest store's check reads every page, on a
// register's slow disk too (a few seconds a megabyte); a schema another user
// wrote into a store they could write can make it cost hours, and the
// terminal stays root's meanwhile.
// The bound is the check's processor time, so that a loaded machine, which
// gives the check a fraction of a core, never cuts short an honest one; the
// time it may take in all is that many times over, for a check that waits
// on a disk rather than computes.
const int kCheckSeconds = 2;
const int kCheckSecondsPerMegabyte = 2;
const int kWallSecondsPerCheckSecond = 30;
// The work directories' names: in the profile root for a copy, in base for
// a checked copy on its way to the store's name.
const char kWorkPrefix[] = ".qor-move-";
// The directory in a work directory the copy lies in, the user's while
// SQLite checks it with the user's rights.
const char kCopyDirectory[] = "copy";

// Why a copy made in the profile root cannot take the store's name.
const char kOtherFileSystem[] =
    "its copy, made in the profile root, cannot be renamed into base, on another file system: nothing at the store's "
    "names changed; put the terminal on the profile root's file system";

// Why the store is set aside whole rather than copied: SQLite cannot read a
// copy of it whole, or its check ran past its processor bound.
class Unreadable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The store's files found at their names (what lstat found of each).
using StoreFiles = std::map<std::string, struct stat>;

// The directory of root's alone, in the profile root, and its descriptor
// (-1 until it is made), locked while a run uses it; the directory in it the
// copy lies in, reached through that descriptor alone (-1 until made).
struct WorkDirectory
{
    std::string name;
    HeldFd fd;
    HeldFd copyFd;
};

// A checked copy of the store, open read-only, and the directory it lies in.
struct CheckedCopy
{
    HeldFd fd;
    WorkDirectory work;
};

// What follows the store's name in the name of one of its files: "",
// "-journal", "-wal" or "-shm".
std::string EndingOf(const std::string& name)
{
    return name.substr(sizeof kStore - 1);
}

void Add(std::set<std::string>* names, const std::set<std::string>& more)
{
    names->insert(more.begin(), more.end());
}

std::set<std::string> NamesOf(const StoreFiles& files)
{
    std::set<std::string> names;
    for (const auto& file : files) names.insert(file.first);
    return names;
}

// The store's files in the directory open on baseFd.
StoreFiles FoundStoreFiles(int baseFd)
{
    StoreFiles found;
    for (const char* name : kStoreFiles) {
        struct stat st;
        if (LstatAt(baseFd, name, &st)) found[name] = st;
    }
    return found;
}

// Whether an entry stands at pair with any of the store's endings.
bool PairTaken(int baseFd, const std::string& pair)
{
    return std::any_of(std::begin(kStoreFiles), std::end(kStoreFiles),
                       [&](const char* name) { return NameTaken(baseFd, pair + EndingOf(name)); });
}

// members renamed, each to pair with its own ending, never over an entry
// (the store's own file from storeAt, where it stands): false once one is
// taken, with those moved before it put back.
bool RenameToPair(int baseFd, const StoreFiles& members, const std::string& pair, const std::string& storeAt,
                  std::vector<std::string>* moved)
{
    const auto from = [&](const std::string& name) { return name == kStore ? storeAt : name; };
    for (const char* name : kStoreFiles) {
        if (members.count(name) == 0) continue;
        if (!RenameUnlessTaken(baseFd, from(name), baseFd, pair + EndingOf(name))) {
            // Taken meanwhile, by the only other one who may (the user).
            for (const std::string& back : *moved) RenameUnlessTaken(baseFd, pair + EndingOf(back), baseFd, from(back));
            moved->clear();
            return false;
        }
        moved->push_back(name);
    }
    return true;
}

// members, moved to pair each with its own ending (moved), said (why) by
// the names they had; the names old and new.
std::set<std::string> SaidPaired(const std::string& base, const StoreFiles& members,
                                 const std::vector<std::string>& moved, const std::string& pair, const std::string& why)
{
    std::set<std::string> judged = NamesOf(members);
    for (const std::string& name : moved) {
        const std::string aside = pair + EndingOf(name);
        Say(base + "/" + name + " (" + Described(members.at(name)) + "): " + why + ": set aside whole: " + base + "/" +
            aside);
        judged.insert(aside);
    }
    return judged;
}

// The store's files members set aside together under paired names: a base
// name qor.db3.older-<stamp>[-letters] with every ending free, each file at
// it with its own ending, so that SQLite on the base name reads what they
// held together; the store's own file taken from storeAt, where it stands
// once its checked copy has its name. Each move said, by the names they
// had; the names old and new.
std::set<std::string> SetAsideStore(int baseFd, const std::string& base, const StoreFiles& members,
                                    const std::string& why, const std::string& stamp,
                                    const std::string& storeAt = kStore)
{
    const std::string first = kStore + std::string(".older-") + stamp;
    std::vector<std::string> moved;
    std::string pair = first;
    for (;;) {
        while (PairTaken(baseFd, pair)) pair = first + "-" + Letters(6);
        if (RenameToPair(baseFd, members, pair, storeAt, &moved)) break;
        pair = first;
    }
    return SaidPaired(base, members, moved, pair, why);
}

// What a -wal, journal or -shm holds without its store, as a line says it.
std::string HeldWithout(const std::string& name)
{
    const std::string ending = EndingOf(name);
    const std::string unread = ", which SQLite cannot read without its store";
    if (ending == "-wal") return "it holds the rows its store had not yet taken in" + unread;
    if (ending == "-journal") return "it holds its store's pages as they were before a write left unfinished" + unread;
    return "it holds only an index of a -wal, which SQLite makes anew";
}

// The file found at name set aside alone, whole, to "<name>.older-<stamp>":
// a name SQLite never takes for a store's -journal, -wal or -shm, so that
// nothing reads it into a store. Said; the names old and new.
std::set<std::string> SetAsideAlone(int baseFd, const std::string& base, const StoreFiles::value_type& file,
                                    const std::string& why, const std::string& stamp)
{
    return {file.first, SetAsideSaid(baseFd, base, file.first, file.second, why, stamp)};
}

// Whether the store's file found (st) may be read as the user's own: a
// regular file of root's or the user's, whatever its other names.
bool IsOwnFile(const struct stat& st, uid_t uid)
{
    return IsRootsOrUsers(st, uid) && S_ISREG(st.st_mode);
}

// Why a store found (st) is not the user's own store, set aside alone.
std::string UnlikeOwnStore(const struct stat& st, uid_t uid)
{
    if (!IsRootsOrUsers(st, uid)) return "the store is another user's, never copied in";
    return "the store is not a regular file";
}

// How a line begins that says why a file beside no store is set aside.
std::string BesideNoStore(const TerminalJob& job)
{
    return std::string("beside no ") + kStore + " of " + job.terminal.user.name + "'s or root's: ";
}

// Whether name is one SetAsideStore gives a store's own file:
// qor.db3.older-<14 digits>, "-" and six letters after it perhaps.
bool IsStoreAsideName(const std::string& name)
{
    const std::string first = kStore + std::string(".older-");
    if (name.compare(0, first.size(), first) != 0) return false;
    const std::string rest = name.substr(first.size());
    const auto all = [&](size_t from, size_t to, char low, char high) {
        return std::all_of(rest.begin() + from, rest.begin() + to, [&](char c) { return c >= low && c <= high; });
    };
    if (rest.size() != 14 && rest.size() != 21) return false;
    return all(0, 14, '0', '9') && (rest.size() == 14 || (rest[14] == '-' && all(15, 21, 'a', 'z')));
}

// Whether the time later comes after the time earlier.
bool After(const struct timespec& later, const struct timespec& earlier)
{
    return later.tv_sec != earlier.tv_sec ? later.tv_sec > earlier.tv_sec : later.tv_nsec > earlier.tv_nsec;
}

// The store the user's or root's journal or -wal found beside no store
// (companions) belongs to, set aside by a run cut short before it moved
// them (SetAsideStore moves the store's own file first): the one regular
// file of the user's or root's in base, open on baseFd, at a name
// SetAsideStore gives, with their endings free, that was renamed (its
// status changed) no earlier than either was last written. A store set
// aside before they were written is not theirs, whatever its stamp; where
// more than one may be, none is guessed. Empty when none is.
std::string StoreLeftFor(int baseFd, const std::string& base, const StoreFiles& companions, uid_t uid)
{
    std::vector<std::string> found;
    for (const std::string& name : SortedNames(baseFd, base)) {
        struct stat st;
        if (!IsStoreAsideName(name) || !LstatAt(baseFd, name, &st) || !IsOwnFile(st, uid)) continue;
        if (std::all_of(companions.begin(), companions.end(), [&](const StoreFiles::value_type& file) {
                return !After(file.second.st_mtim, st.st_ctim) && !NameTaken(baseFd, name + EndingOf(file.first));
            }))
            found.push_back(name);
    }
    return found.size() == 1 ? found[0] : "";
}

// The user's or root's journal and -wal among found, beside no store,
// paired with the store a run cut short left set aside without them
// (StoreLeftFor), so that SQLite on it reads what they held together; taken
// out of found, each said. The names old and new; none where no store is
// theirs, or a name of the pair was taken meanwhile.
std::set<std::string> PairWithStoreLeft(int baseFd, const std::string& base, StoreFiles* found, const TerminalJob& job)
{
    StoreFiles companions;
    for (const char* name : kPlayedIn) {
        const auto file = found->find(name);
        if (file != found->end() && IsOwnFile(file->second, job.terminal.user.uid)) companions.insert(*file);
    }
    if (companions.empty()) return {};
    const std::string pair = StoreLeftFor(baseFd, base, companions, job.terminal.user.uid);
    std::vector<std::string> moved;
    if (pair.empty() || !RenameToPair(baseFd, companions, pair, kStore, &moved)) return {};
    for (const std::string& name : moved) found->erase(name);
    return SaidPaired(
        base, companions, moved, pair,
        BesideNoStore(job) + "its store, set aside by a run cut short after its last write: paired with it");
}

// The path of the terminal's profile root, which its path is below.
std::string ProfileRootOf(const TerminalTarget& terminal)
{
    size_t below = 0;
    for (const std::string& name : terminal.names) below += 1 + name.size();
    return terminal.path.substr(0, terminal.path.size() - below);
}

// What a run cut short left at a work directory's name in the profile root,
// open on rootFd (at root), set aside whole, each said: all but those a
// running repair holds locked. A run removes only what it made itself: a
// name proves nothing in a tree others could write before the run closed
// it.
void SetAsideLeftWork(int rootFd, const std::string& root, const std::string& stamp)
{
    for (const std::string& name : SortedNames(rootFd, root)) {
        struct stat st;
        if (!IsStoreWorkName(name) || IsRepairsAsideName(name) || !LstatAt(rootFd, name, &st)) continue;
        HeldFd work;
        if (S_ISDIR(st.st_mode) && st.st_uid == 0) {
            work = HeldFd(OpenJudged(rootFd, name, st, kDirectoryFlags, root + "/" + name));
            if (flock(work.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        }
        SetAsideSaid(rootFd, root, name, st, "left by a run cut short, or renamed to a store copy's name", stamp);
    }
}

// The directory the copy is made in, at a free name in the profile root
// (open on rootFd, at root), root's alone, locked, and in it the copy's
// own, the user's (writer), which SQLite reaches through its descriptor
// alone: no one else reaches what SQLite opens beside the copy.
WorkDirectory MakeWork(int rootFd, const std::string& root, const Writer& writer, const std::string& stamp)
{
    SetAsideLeftWork(rootFd, root, stamp);
    for (;;) {
        const std::string name = kWorkPrefix + Letters(8);
        if (mkdirat(rootFd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            ThrowErrno(root + "/" + name);
        }
        WorkDirectory work{name, HeldFd(openat(rootFd, name.c_str(), kDirectoryFlags)), HeldFd()};
        if (work.fd.Get() < 0) ThrowErrno(root + "/" + name);
        struct stat st;
        if (flock(work.fd.Get(), LOCK_EX) != 0 || fstat(work.fd.Get(), &st) != 0) ThrowErrno(root + "/" + name);
        // Set aside by another run's SetAsideLeftWork before it was locked.
        if (!NamesFile(rootFd, name, st)) continue;
        const std::string copy = root + "/" + name + "/" + kCopyDirectory;
        if (mkdirat(work.fd.Get(), kCopyDirectory, 0700) != 0) ThrowErrno(copy);
        work.copyFd = HeldFd(openat(work.fd.Get(), kCopyDirectory, kDirectoryFlags));
        if (work.copyFd.Get() < 0 || fchown(work.copyFd.Get(), writer.uid, writer.gid) != 0) ThrowErrno(copy);
        return work;
    }
}

// The files in the directory open on fd (at path), removed: only what this
// run made there.
void RemoveFilesIn(int fd, const std::string& path)
{
    for (const std::string& file : SortedNames(fd, path))
        if (unlinkat(fd, file.c_str(), 0) != 0) ThrowErrno(path + "/" + file);
}

// The directory MakeWork made in the profile root (open on rootFd, at
// root), with what is left of the copy in it.
void RemoveWork(int rootFd, const std::string& root, WorkDirectory* work)
{
    const std::string path = root + "/" + work->name;
    if (work->copyFd.Get() >= 0) {
        RemoveFilesIn(work->copyFd.Get(), path + "/" + kCopyDirectory);
        work->copyFd = HeldFd();
        if (unlinkat(work->fd.Get(), kCopyDirectory, AT_REMOVEDIR) != 0) ThrowErrno(path + "/" + kCopyDirectory);
    }
    work->fd = HeldFd();
    if (unlinkat(rootFd, work->name.c_str(), AT_REMOVEDIR) != 0) ThrowErrno(path);
}

void RemoveWorkIfMade(int rootFd, const std::string& root, WorkDirectory* work)
{
    if (work->fd.Get() >= 0) RemoveWork(rootFd, root, work);
}

// Refused when the file system the directory open on fd lies on holds less
// than needed bytes free.
void CheckRoom(int fd, uint64_t needed)
{
    struct statvfs room;
    if (fstatvfs(fd, &room) != 0) ThrowErrno("");
    const uint64_t available = static_cast<uint64_t>(room.f_bavail) * room.f_frsize;
    if (needed > available)
        throw Refused("its copy needs " + std::to_string(needed) + " bytes, the file system holds " +
                      std::to_string(available) + " free: nothing at the store's names changed; make room there");
}

// What a store's file (st) holds, as its copy costs room and time: its
// allocated blocks, never more than its size. Another user who may write an
// older site's store makes its size what they like (a hole costs nothing),
// or allocates past its end; neither is copied.
uint64_t HeldBytes(const struct stat& st)
{
    return std::min(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size));
}

// data written to fd at offset at.
void WriteAt(int fd, std::string_view data, off_t at)
{
    const int error = lseek(fd, at, SEEK_SET) < 0 ? errno : WriteAll(fd, data);
    if (error != 0) {
        errno = error;
        ThrowErrno("");
    }
}

// The first size bytes of the file open on source (fewer when it shrinks)
// written to a new file at name in the directory open on workFd, writer's:
// SQLite plays its journal in with the writer's rights. Only the extents of
// data SEEK_DATA and SEEK_HOLE find are read, and only what is not zeros in
// them written, each at its offset, the copy then cut to its size: a hole
// stays a hole, read as zeros, and the copy costs what the file holds. Not
// a copy up to the size SQLite's header gives: that is root reading what a
// user wrote, and an older SQLite's header says no size.
void CopyBytes(int source, off_t size, int workFd, const std::string& name, const Writer& writer)
{
    const HeldFd target(openat(workFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (target.Get() < 0 || fchown(target.Get(), writer.uid, writer.gid) != 0) ThrowErrno(name);
    std::vector<char> chunk(static_cast<size_t>(std::min<off_t>(size, kChunk)));
    for (off_t at = 0; at < size;) {
        const off_t data = lseek(source, at, SEEK_DATA);
        const off_t hole = data < 0 ? data : lseek(source, data, SEEK_HOLE);
        // No data past at, or none left as it shrank.
        if (hole < 0 && errno == ENXIO) break;
        if (hole < 0) ThrowErrno("");
        if (hole <= data) break;
        for (at = data; at < std::min(hole, size);) {
            const size_t wanted = static_cast<size_t>(std::min<off_t>(std::min(hole, size) - at, kChunk));
            const ssize_t got = pread(source, chunk.data(), wanted, at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ThrowErrno("");
            if (got == 0) break;
            const std::string_view read(chunk.data(), static_cast<size_t>(got));
            // Zeros where the file system knows no holes: they cost no room.
            if (read.find_first_not_of('\0') != std::string_view::npos) WriteAt(target.Get(), read, at);
            at += got;
        }
    }
    struct stat now;
    if (fstat(source, &now) != 0 || ftruncate(target.Get(), std::min(size, now.st_size)) != 0) ThrowErrno("");
}

// What SQLite says of the copy in the directory open on copyFd: it plays in
// what lies beside the copy, reads every page, and when it finds it whole
// writes the -wal into it and leaves no journal beside it (the kit sets its
// own mode as it opens the store). {"ok"}, or its first findings, or its
// error. Run with the rights of the user who wrote the store.
std::vector<std::string> CheckedBySqlite(int copyFd)
{
    // The kit's stat calls: a file dated past 2038 is read on 32-bit x86 too.
    sorbel::UseStatCallsWith64BitTimes();
    // Named through this process's descriptor of the directory, the one way
    // to it its user has; SQLite reaches the copy's own files there and
    // nothing else (sorbel::CConfinedVfs).
    const std::string path = "/proc/self/fd/" + std::to_string(copyFd) + "/" + kStore;
    const sorbel::CConfinedVfs vfs(path);
    sqlite3* db = nullptr;
    std::vector<std::string> found;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, vfs.Name()) != SQLITE_OK) {
        found.assign(1, sqlite3_errmsg(db));
    } else {
        found = sorbel::IntegrityFindings(db, kCheckedErrors, kFindingsSaid);
        if (found == std::vector<std::string>{"ok"} &&
            sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            found.assign(1, sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return found;
}

// The seconds the check of a copy holding size bytes may take.
int CheckSeconds(uint64_t size)
{
    const uint64_t megabytes = (size + (1 << 20) - 1) >> 20;
    return kCheckSeconds + static_cast<int>(std::min<uint64_t>(megabytes, 1 << 20)) * kCheckSecondsPerMegabyte;
}

// CheckedBySqlite's findings on the copy in the directory open on copyFd,
// from a child process with writer's rights, ended once it has used
// seconds of processor time, or the time in all they allow has passed: a
// schema another user wrote can make one row's check cost hours, which
// nothing within SQLite stops.
WriterReading CheckedInChild(int copyFd, const Writer& writer, int seconds)
{
    return ReadAsWriter(writer, {copyFd}, seconds, int64_t{seconds} * kWallSecondsPerCheckSecond, [copyFd] {
        std::string text;
        for (const std::string& finding : CheckedBySqlite(copyFd)) text += finding + '\0';
        return text;
    });
}

// Unreadable, saying why, unless SQLite finds the copy in work (holding
// size bytes in all) whole within its bound and it is one whole file
// afterwards. Only SQLite's findings, or its end at its processor bound,
// judge the store: a check stopped or ended by a signal (its user may send
// one), or held back on the clock past the time its bound allows (a busy
// machine, a slow disk), says nothing of it, and the store is Refused as it
// stands, for a run that lets the check end.
void CheckCopy(const WorkDirectory& work, uint64_t size, const Writer& writer)
{
    const int seconds = CheckSeconds(size);
    const WriterReading reading = CheckedInChild(work.copyFd.Get(), writer, seconds);
    // Root's again: nothing the check left running changes what is judged.
    const std::string copy = work.name + "/" + kCopyDirectory;
    if (fchown(work.copyFd.Get(), 0, 0) != 0) ThrowErrno(copy);
    if (reading.overran)
        throw Unreadable("SQLite's check of its copy ran past " + std::to_string(seconds) +
                         " seconds of processor time, its bound for a store of this size: the kit makes a fresh store");
    std::vector<std::string> found;
    for (size_t at = 0, end; (end = reading.said.find('\0', at)) != std::string::npos; at = end + 1)
        found.push_back(reading.said.substr(at, end - at));
    if (!reading.ended || found.empty())
        throw Refused("its copy's check, with its user's rights, " +
                      (reading.ended ? std::string("said nothing") : reading.cut) +
                      ", no verdict of SQLite's: nothing at the store's names changed; let its check run to its end");
    const std::vector<std::string> ok{"ok"};
    std::vector<std::string> beside = SortedNames(work.copyFd.Get(), copy);
    beside.erase(std::remove(beside.begin(), beside.end(), kStore), beside.end());
    if (found == ok && !beside.empty()) found.assign(1, "its copy keeps " + Joined(beside, ", ") + " beside it");
    if (found != ok)
        throw Unreadable("not a store SQLite can read whole (" + Joined(found, "; ") +
                         "): the kit makes a fresh store");
}

// A copy of the store and the journal or -wal beside it, sources (their
// names and what lstat found), checked: made in a directory of root's alone
// in the profile root, which comes with it. SQLite opens only the copy,
// where it plays the journal or -wal in, and the check reads every page
// within its bound; the old files are only read, each up to the size it had
// as it was opened, and only when the file system holds room for two
// copies of what they hold: room and bound go by that, never by a size.
// Unreadable when SQLite cannot read the copy whole in time; Refused, with
// what puts it right, when the copy cannot be made; nothing of it is kept
// then.
CheckedCopy CopyStore(int baseFd, const std::string& base, const StoreFiles& sources, const TerminalJob& job)
{
    const std::string root = ProfileRootOf(job.terminal);
    std::vector<std::pair<std::string, HeldFd>> opened;
    WorkDirectory work;
    try {
        for (const char* name : kStoreFiles) {
            const auto source = sources.find(name);
            if (source != sources.end())
                opened.emplace_back(name,
                                    HeldFd(OpenJudged(baseFd, name, source->second, kFileFlags, base + "/" + name)));
        }
        std::vector<off_t> sizes;
        uint64_t held = 0;
        for (const auto& file : opened) {
            struct stat st;
            if (fstat(file.second.Get(), &st) != 0) ThrowErrno("");
            sizes.push_back(st.st_size);
            held += HeldBytes(st);
        }
        // Known before the copy is made; a rename still finds a mount of the
        // same file system elsewhere (MoveIn).
        struct stat rootSt;
        if (fstat(job.rootFd, &rootSt) != 0) ThrowErrno(root);
        if (rootSt.st_dev != job.device) throw Refused(kOtherFileSystem);
        // The copies, and the store's growth as the -wal goes into it.
        CheckRoom(job.rootFd, 2 * held);
        const Writer writer{job.terminal.user.uid, job.terminal.user.gid};
        work = MakeWork(job.rootFd, root, writer, job.stamp);
        for (size_t i = 0; i < opened.size(); ++i) {
            // An empty journal or -wal holds nothing to play in.
            if (opened[i].first == kStore || sizes[i] != 0)
                CopyBytes(opened[i].second.Get(), sizes[i], work.copyFd.Get(), opened[i].first, writer);
        }
        CheckCopy(work, held, writer);
        HeldFd copy(openat(work.copyFd.Get(), kStore, kFileFlags));
        struct stat st;
        if (copy.Get() < 0 || fstat(copy.Get(), &st) != 0) ThrowErrno(kStore);
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) throw Unreadable("its copy was changed as it was checked");
        return CheckedCopy{std::move(copy), std::move(work)};
    } catch (const SystemFailure& failure) {
        RemoveWorkIfMade(job.rootFd, root, &work);
        throw Refused(std::string("its copy was not made (") + failure.what() +
                      "): nothing at the store's names changed; put that right");
    } catch (...) {
        RemoveWorkIfMade(job.rootFd, root, &work);
        throw;
    }
}

// Why the store is to be replaced by its checked copy, its old files set
// aside unchanged; empty when it stays. Any of its files has other names
// (another's name for it may be outside the site, or another terminal's);
// or is root's, or group or others could read or write it, and may hold it
// open from before.
std::string WhyReplaced(const StoreFiles& found, uid_t uid)
{
    for (const char* name : kStoreFiles) {
        const auto file = found.find(name);
        if (file != found.end() && file->second.st_nlink != 1)
            return file->first + " has " + std::to_string(file->second.st_nlink) +
                   " names, nothing is changed through them: a checked copy takes the store's name";
    }
    const bool othersMayHold = std::any_of(found.begin(), found.end(), [&](const StoreFiles::value_type& file) {
        return file.second.st_uid != uid || (file.second.st_mode & 077) != 0;
    });
    if (!othersMayHold) return "";
    return "root's, or others could read or write it and may hold it open from before: a checked copy takes the "
           "store's name";
}

// The checked copy renamed from the profile root into base, open on baseFd,
// at a free name of its own, where it waits for the store's name: its name.
// Refused, nothing at the store's names changed, where a rename cannot take
// it there (another file system).
std::string MoveIn(const CheckedCopy& copy, int baseFd)
{
    for (;;) {
        const std::string name = kWorkPrefix + Letters(8);
        if (RenameNoReplace(copy.work.copyFd.Get(), kStore, baseFd, name)) return name;
        if (errno == EEXIST) continue;
        if (errno == EXDEV) throw Refused(kOtherFileSystem);
        ThrowErrno(kStore);
    }
}

// The checked copy, at entering in base (open on baseFd), and the store
// found at its name exchanged in one step, so that a run killed meanwhile
// leaves every row at the store's name: the old store's own -wal or
// journal, beside the copy until it is set aside, holds nothing the copy
// does not, and SQLite playing it in writes the same pages again. False
// on a file system without the exchange, nothing renamed.
bool ExchangeWithStore(int baseFd, const std::string& entering, const struct stat& store, int copyFd,
                       const std::string& entry)
{
    if (renameat2(baseFd, entering.c_str(), baseFd, kStore, RENAME_EXCHANGE) != 0) {
        if (errno == EINVAL) return false;
        ThrowErrno(entry);
    }
    struct stat copy;
    if (fstat(copyFd, &copy) != 0) ThrowErrno("");
    if (NamesFile(baseFd, kStore, copy) && NamesFile(baseFd, entering, store)) return true;
    // Renamed meanwhile, by the only other one who may (the user).
    renameat2(baseFd, entering.c_str(), baseFd, kStore, RENAME_EXCHANGE);
    throw SystemFailure(ESTALE, entry, "replaced while its checked copy took its name");
}

// The checked copy made the user's, 0600, and put at the store's name, the
// old files set aside (why): no descriptor opened before reaches it. The
// names judged added to judged.
void PutCopyInPlace(int baseFd, const std::string& base, const StoreFiles& found, const CheckedCopy& copy,
                    const TerminalJob& job, const std::string& why, std::set<std::string>* judged)
{
    const int fd = copy.fd.Get();
    if (fchown(fd, job.terminal.user.uid, static_cast<gid_t>(-1)) != 0 || fchmod(fd, 0600) != 0 || fsync(fd) != 0)
        ThrowErrno("");
    const std::string entering = MoveIn(copy, baseFd);
    const std::string entry = base + "/" + kStore;
    if (ExchangeWithStore(baseFd, entering, found.at(kStore), fd, entry)) {
        Add(judged, SetAsideStore(baseFd, base, found, why, job.stamp, entering));
    } else {
        Add(judged, SetAsideStore(baseFd, base, found, why, job.stamp));
        if (!RenameUnlessTaken(baseFd, entering, baseFd, kStore))
            throw SystemFailure(EEXIST, entry, "made while the store was set aside");
    }
    if (fsync(baseFd) != 0) ThrowErrno("");
    Say(entry + ": now a checked copy of every row, " + job.terminal.user.name + "'s, 0600");
}

// The store's files found at their names refused, with the terminal's
// command, as they are: each one's name judged.
void RefuseStore(const std::string& base, const StoreFiles& found, const std::string& why, const TerminalJob& job,
                 std::set<std::string>* judged)
{
    Refuse(base + "/" + kStore + " (" + Described(found.at(kStore)) + "): " + why, job.terminal.command);
    Add(judged, NamesOf(found));
}

// The user's or root's store, with its files of the user's or root's beside
// it found (the rest set aside already), copied and checked: set aside
// whole when SQLite cannot read it whole in time; replaced by the checked
// copy, whatever other names its files have, when others may hold or reach
// it; a copy that cannot be made or put there refused. The names judged
// added to judged.
void CopyAndCheck(int baseFd, const std::string& base, const StoreFiles& found, const TerminalJob& job,
                  std::set<std::string>* judged)
{
    StoreFiles sources;
    for (const char* name : {kStore, kPlayedIn[0], kPlayedIn[1]})
        if (found.count(name) != 0) sources.emplace(name, found.at(name));
    CheckedCopy copy;
    try {
        copy = CopyStore(baseFd, base, sources, job);
    } catch (const Unreadable& reason) {
        Add(judged, SetAsideStore(baseFd, base, found, reason.what(), job.stamp));
        return;
    } catch (const Refused& refusal) {
        RefuseStore(base, found, refusal.what(), job, judged);
        return;
    }
    const std::string root = ProfileRootOf(job.terminal);
    try {
        const std::string why = WhyReplaced(found, job.terminal.user.uid);
        if (!why.empty()) PutCopyInPlace(baseFd, base, found, copy, job, why, judged);
    } catch (const Refused& refusal) {
        RefuseStore(base, found, refusal.what(), job, judged);
    } catch (...) {
        copy.fd = HeldFd();
        RemoveWork(job.rootFd, root, &copy.work);
        throw;
    }
    copy.fd = HeldFd();
    RemoveWork(job.rootFd, root, &copy.work);
}

}  // namespace

// What SQLite could not read as the user's own store, or would read with
// another user's file played in, is set aside, never changed nor copied
// in: a store that is not a regular file of root's or the user's, alone
// (SetAsideStore: no file pairs with it); a file beside it that is another
// user's or not a regular file, and one beside no store of the user's or
// root's, alone under a name SQLite never pairs with a store
// (SetAsideAlone), but for the user's or root's journal and -wal whose
// store a run cut short set aside without them: they join it
// (PairWithStoreLeft). The user's or root's store, whatever other names it
// has, is then copied with its own journal or -wal, and the copy checked
// (CopyAndCheck).
std::set<std::string> MoveStore(int baseFd, const std::string& base, TerminalJob& job)
{
    const uid_t uid = job.terminal.user.uid;
    StoreFiles found = FoundStoreFiles(baseFd);
    if (found.empty()) return {};
    std::set<std::string> judged;
    const auto store = found.find(kStore);
    const bool ownStore = store != found.end() && IsOwnFile(store->second, uid);
    if (store != found.end() && !ownStore) {
        judged = SetAsideStore(
            baseFd, base, {*store},
            UnlikeOwnStore(store->second, uid) + ": the store set aside whole, the kit makes its own", job.stamp);
        found.erase(store);
    }
    if (!ownStore) Add(&judged, PairWithStoreLeft(baseFd, base, &found, job));
    for (auto file = found.begin(); file != found.end();) {
        if (file->first == kStore || (ownStore && IsOwnFile(file->second, uid))) {
            ++file;
            continue;
        }
        const std::string why = !IsOwnFile(file->second, uid)
                                    ? "another user's or not a regular file: never played in"
                                    : BesideNoStore(job) + HeldWithout(file->first) + ": never played into a new store";
        Add(&judged, SetAsideAlone(baseFd, base, *file, why, job.stamp));
        file = found.erase(file);
    }
    if (ownStore) CopyAndCheck(baseFd, base, found, job, &judged);
    return judged;
}

bool IsStoreWorkName(const std::string& name)
{
    return name.compare(0, sizeof kWorkPrefix - 1, kWorkPrefix) == 0;
}

}  // namespace qor_repair
