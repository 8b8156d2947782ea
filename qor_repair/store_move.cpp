#include "store_move.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "common/write_all.h"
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

// Why SQLite cannot read a copy of the store whole.
class Unreadable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The store's files found at their names (what lstat found of each).
using StoreFiles = std::map<std::string, struct stat>;

// The directory of root's alone the copy is made in, and its descriptor
// (-1 until it is made).
struct WorkDirectory
{
    std::string name;
    HeldFd fd;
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

bool IsRootsOrUsers(const struct stat& st, uid_t uid)
{
    return st.st_uid == 0 || st.st_uid == uid;
}

std::string Joined(const std::vector<std::string>& texts, const std::string& between)
{
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : between) + text;
    return joined;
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

// members renamed, each to pair with its own ending, never over an entry:
// false once one is taken, with those moved before it put back.
bool RenameToPair(int baseFd, const StoreFiles& members, const std::string& pair, std::vector<std::string>* moved)
{
    for (const char* name : kStoreFiles) {
        if (members.count(name) == 0) continue;
        if (!RenameUnlessTaken(baseFd, name, baseFd, pair + EndingOf(name))) {
            // Taken meanwhile, by the only other one who may (the user).
            for (const std::string& back : *moved) RenameUnlessTaken(baseFd, pair + EndingOf(back), baseFd, back);
            moved->clear();
            return false;
        }
        moved->push_back(name);
    }
    return true;
}

// The store's files members set aside together under paired names: a base
// name qor.db3.older-<stamp>[-letters] with every ending free, each file at
// it with its own ending, so that SQLite on the base name reads what they
// held together. Each move said; the names old and new.
std::set<std::string> SetAsideStore(int baseFd, const std::string& base, const StoreFiles& members,
                                    const std::string& why, const std::string& stamp)
{
    const std::string first = kStore + std::string(".older-") + stamp;
    std::vector<std::string> moved;
    std::string pair = first;
    for (;;) {
        while (PairTaken(baseFd, pair)) pair = first + "-" + Letters(6);
        if (RenameToPair(baseFd, members, pair, &moved)) break;
        pair = first;
    }
    std::set<std::string> judged = NamesOf(members);
    for (const std::string& name : moved) {
        const std::string aside = pair + EndingOf(name);
        Say(base + "/" + name + " (" + Described(members.at(name)) + "): " + why + ": set aside whole: " + base + "/" +
            aside);
        judged.insert(aside);
    }
    return judged;
}

// Why SQLite could not read the store found as the user's own, which is
// then set aside whole; empty when it could.
std::string UnlikeOwnStore(const StoreFiles& found, uid_t uid)
{
    // Another's name for it may be outside the site, or another terminal's
    // store.
    for (const char* name : kStoreFiles) {
        const auto file = found.find(name);
        if (file != found.end() && S_ISREG(file->second.st_mode) && file->second.st_nlink != 1)
            return file->first + " has " + std::to_string(file->second.st_nlink) +
                   " names, nothing is changed through them";
    }
    const struct stat& store = found.at(kStore);
    if (!IsRootsOrUsers(store, uid)) return "the store is another user's, never copied in";
    if (!S_ISREG(store.st_mode)) return "the store is not a regular file";
    return "";
}

// The files beside the store that SQLite would play in from another user,
// or that are no regular file.
StoreFiles StrangeBeside(const StoreFiles& found, uid_t uid)
{
    StoreFiles strange;
    for (const auto& file : found)
        if (file.first != kStore && (!IsRootsOrUsers(file.second, uid) || !S_ISREG(file.second.st_mode)))
            strange.insert(file);
    return strange;
}

// The directory the copy is made in, at a free name in base, root's alone.
WorkDirectory MakeWork(int baseFd)
{
    for (;;) {
        const std::string name = ".qor-move-" + Letters(8);
        if (mkdirat(baseFd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            ThrowErrno(name);
        }
        const int fd = openat(baseFd, name.c_str(), kDirectoryFlags);
        if (fd < 0) ThrowErrno(name);
        return WorkDirectory{name, HeldFd(fd)};
    }
}

// The directory MakeWork made, with what is left of the copy in it: only
// copies, made and opened here alone.
void RemoveWork(int baseFd, WorkDirectory* work)
{
    {
        const HeldFd fd(work->fd.Release());
        for (const std::string& name : SortedNames(fd.Get(), work->name))
            if (unlinkat(fd.Get(), name.c_str(), 0) != 0) ThrowErrno(name);
    }
    if (unlinkat(baseFd, work->name.c_str(), AT_REMOVEDIR) != 0) ThrowErrno(work->name);
}

void RemoveWorkIfMade(int baseFd, WorkDirectory* work)
{
    if (work->fd.Get() >= 0) RemoveWork(baseFd, work);
}

// Refused when the file system of base holds less than needed bytes free.
void CheckRoom(int baseFd, uint64_t needed)
{
    struct statvfs room;
    if (fstatvfs(baseFd, &room) != 0) ThrowErrno("");
    const uint64_t available = static_cast<uint64_t>(room.f_bavail) * room.f_frsize;
    if (needed > available)
        throw Refused("its copy needs " + std::to_string(needed) + " bytes, the file system holds " +
                      std::to_string(available) + " free: nothing at the store's names changed; make room there");
}

// The first size bytes of the file open on source (fewer when it shrinks)
// written to a new file at name in the directory open on workFd.
void CopyBytes(int source, off_t size, int workFd, const std::string& name)
{
    const HeldFd target(openat(workFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (target.Get() < 0) ThrowErrno(name);
    std::vector<char> chunk(static_cast<size_t>(std::min<off_t>(size, kChunk)));
    off_t done = 0;
    while (done < size) {
        const size_t wanted = static_cast<size_t>(std::min<off_t>(size - done, kChunk));
        const ssize_t got = pread(source, chunk.data(), wanted, done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowErrno("");
        if (got == 0) break;
        const int error = WriteAll(target.Get(), std::string_view(chunk.data(), static_cast<size_t>(got)));
        if (error != 0) {
            errno = error;
            ThrowErrno("");
        }
        done += got;
    }
}

// What SQLite says of the copy in the directory open on workFd: it plays in
// what lies beside the copy, reads every page, and when it finds it whole
// writes the -wal into it and leaves no journal beside it (the kit sets its
// own mode as it opens the store). {"ok"}, or its first findings, or its
// error.
std::vector<std::string> CheckedBySqlite(int workFd)
{
    // The kit's stat calls: a file dated past 2038 is read on 32-bit x86 too.
    sorbel::UseStatCallsWith64BitTimes();
    // Named through this process's descriptor of the directory, which SQLite
    // resolves to its path: not with SQLITE_OPEN_NOFOLLOW, which refuses
    // any link on the way (/proc/self/fd's too), nor through the module's
    // own-files VFS, whose walk from "/" refuses the user's own base below a
    // directory every user may write (a site in /tmp), though the copy is
    // root's alone there all the same.
    const std::string path = "/proc/self/fd/" + std::to_string(workFd) + "/" + kStore;
    sqlite3* db = nullptr;
    std::vector<std::string> found;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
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

// Unreadable, saying why, unless SQLite finds the copy in work whole and
// it is one whole file afterwards.
void CheckCopy(const WorkDirectory& work)
{
    std::vector<std::string> found = CheckedBySqlite(work.fd.Get());
    const std::vector<std::string> ok{"ok"};
    std::vector<std::string> beside = SortedNames(work.fd.Get(), work.name);
    beside.erase(std::remove(beside.begin(), beside.end(), kStore), beside.end());
    if (found == ok && !beside.empty()) found.assign(1, "its copy keeps " + Joined(beside, ", ") + " beside it");
    if (found != ok) throw Unreadable(Joined(found, "; "));
}

// A copy of the store and the journal or -wal beside it, sources (their
// names and what lstat found), checked: made in a directory of root's alone
// in base, which comes with it. SQLite opens only the copy, where it plays
// the journal or -wal in, and the check reads every page; the old files
// are only read, each up to the size it had as it was opened, and only
// when the file system holds room for two copies. Unreadable when SQLite
// cannot read the copy whole; Refused, with what puts it right, when the
// copy cannot be made; nothing of it is kept then.
CheckedCopy CopyStore(int baseFd, const std::string& base, const StoreFiles& sources)
{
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
        for (const auto& file : opened) {
            struct stat st;
            if (fstat(file.second.Get(), &st) != 0) ThrowErrno("");
            sizes.push_back(st.st_size);
        }
        // The copies, and the store's growth as the -wal goes into it.
        uint64_t needed = 0;
        for (const off_t size : sizes) needed += 2 * static_cast<uint64_t>(size);
        CheckRoom(baseFd, needed);
        work = MakeWork(baseFd);
        for (size_t i = 0; i < opened.size(); ++i) {
            // An empty journal or -wal holds nothing to play in.
            if (opened[i].first == kStore || sizes[i] != 0)
                CopyBytes(opened[i].second.Get(), sizes[i], work.fd.Get(), opened[i].first);
        }
        CheckCopy(work);
        const int copy = openat(work.fd.Get(), kStore, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (copy < 0) ThrowErrno(kStore);
        return CheckedCopy{HeldFd(copy), std::move(work)};
    } catch (const SystemFailure& failure) {
        RemoveWorkIfMade(baseFd, &work);
        throw Refused(std::string("its copy was not made (") + failure.what() +
                      "): nothing at the store's names changed; put that right");
    } catch (...) {
        RemoveWorkIfMade(baseFd, &work);
        throw;
    }
}

// Whether the store is to be replaced by its checked copy: any of its files
// is root's, or group or others could read or write it, and may hold it
// open from before.
bool OthersMayHold(const StoreFiles& found, uid_t uid)
{
    return std::any_of(found.begin(), found.end(), [&](const StoreFiles::value_type& file) {
        return file.second.st_uid != uid || (file.second.st_mode & 077) != 0;
    });
}

// The checked copy made the user's, 0600, and put at the store's name once
// the old files are set aside: no descriptor opened before reaches it. The
// names judged added to judged.
void PutCopyInPlace(int baseFd, const std::string& base, const StoreFiles& found, const CheckedCopy& copy,
                    const TerminalJob& job, std::set<std::string>* judged)
{
    const int fd = copy.fd.Get();
    if (fchown(fd, job.terminal.user.uid, static_cast<gid_t>(-1)) != 0 || fchmod(fd, 0600) != 0 || fsync(fd) != 0)
        ThrowErrno("");
    Add(judged, SetAsideStore(baseFd, base, found,
                              "root's, or others could read or write it and may hold it open from before: a checked "
                              "copy takes the store's name",
                              job.stamp));
    const std::string entry = base + "/" + kStore;
    if (!RenameUnlessTaken(copy.work.fd.Get(), kStore, baseFd, kStore))
        throw SystemFailure(EEXIST, entry, "made while the store was set aside");
    if (fsync(baseFd) != 0) ThrowErrno("");
    Say(entry + ": now a checked copy of every row, " + job.terminal.user.name + "'s, 0600");
}

// The user's or root's store, with the files beside it found (another
// user's set aside already), copied and checked: set aside whole when
// SQLite cannot read it whole; replaced by the checked copy when others may
// hold it; a copy that cannot be made refused. The names judged added to
// judged.
void CopyAndCheck(int baseFd, const std::string& base, const StoreFiles& found, const TerminalJob& job,
                  std::set<std::string>* judged)
{
    StoreFiles sources;
    for (const char* name : {kStore, kPlayedIn[0], kPlayedIn[1]})
        if (found.count(name) != 0) sources.emplace(name, found.at(name));
    CheckedCopy copy;
    try {
        copy = CopyStore(baseFd, base, sources);
    } catch (const Unreadable& reason) {
        Add(judged, SetAsideStore(baseFd, base, found,
                                  std::string("not a store SQLite can read whole (") + reason.what() +
                                      "): the kit makes a fresh store",
                                  job.stamp));
        return;
    } catch (const Refused& refusal) {
        Refuse(base + "/" + kStore + " (" + Described(found.at(kStore)) + "): " + refusal.what(), job.terminal.command);
        Add(judged, NamesOf(found));
        return;
    }
    try {
        if (OthersMayHold(found, job.terminal.user.uid)) PutCopyInPlace(baseFd, base, found, copy, job, judged);
    } catch (...) {
        copy.fd = HeldFd();
        RemoveWork(baseFd, &copy.work);
        throw;
    }
    copy.fd = HeldFd();
    RemoveWork(baseFd, &copy.work);
}

}  // namespace

// What SQLite could not read as the user's own store, or would read with
// another user's file played in, is set aside (SetAsideStore), never
// changed nor copied in: files beside no store; a store that is not a
// regular file of root's or the user's; the whole store when any of its
// files has other hard links; a file beside it that is another user's or
// not a regular file, alone. The user's or root's store is then copied
// with its journal or -wal, and the copy checked (CopyAndCheck).
std::set<std::string> MoveStore(int baseFd, const std::string& base, TerminalJob& job)
{
    const uid_t uid = job.terminal.user.uid;
    StoreFiles found = FoundStoreFiles(baseFd);
    if (found.empty()) return {};
    if (found.count(kStore) == 0)
        return SetAsideStore(baseFd, base, found,
                             std::string("beside no ") + kStore + ": never played into a new store", job.stamp);
    const std::string unlike = UnlikeOwnStore(found, uid);
    if (!unlike.empty())
        return SetAsideStore(baseFd, base, found, unlike + ": the store set aside whole, the kit makes its own",
                             job.stamp);
    std::set<std::string> judged;
    const StoreFiles strange = StrangeBeside(found, uid);
    if (!strange.empty()) {
        judged =
            SetAsideStore(baseFd, base, strange, "another user's or not a regular file: never played in", job.stamp);
        for (const auto& file : strange) found.erase(file.first);
    }
    CopyAndCheck(baseFd, base, found, job, &judged);
    return judged;
}

}  // namespace qor_repair
