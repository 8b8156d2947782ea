#include "store_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "entry_aside.h"
#include "integrity_check.h"
#include "repair_lines.h"
#include "store_copy.h"
#include "store_move.h"
#include "store_pairing.h"

namespace qor_repair {

namespace {

// What of SQLite's check a line says: its first findings.
const size_t kFindingsSaid = 3;
// SQLite's own bound for a plain "PRAGMA integrity_check".
const int kCheckedErrors = 100;
// The work directories' names: in the profile root for a copy, in base for
// a checked copy on its way to the store's name.
const char kWorkPrefix[] = ".qor-move-";

// Why a copy made in the profile root cannot take the store's name.
const char kOtherFileSystem[] =
    "its copy, made in the profile root, cannot be renamed into base, on another file system: nothing at the store's "
    "names changed; put the terminal on the profile root's file system";

// Why the store is set aside whole rather than copied: SQLite says a copy
// of it is damaged, or its check ran past its processor bound.
class Unreadable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A checked copy of the store, open read-only, and the directory it lies in.
struct CheckedCopy
{
    HeldFd fd;
    WorkDirectory work;
};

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

// What SQLite's check of a copy says, its first word: its findings (the
// check's rows: {"ok"} where it finds the copy whole), or where SQLite
// stopped short of them (StopWords).
const char kFindings[] = "findings";
const char kStopped[] = "stopped";

// What SQLite's check says of the copy open on db: it plays in what lies
// beside the copy, reads every page, and when it finds it whole writes the
// -wal into it and leaves no journal beside it (the kit sets its own mode
// as it opens the store).
std::vector<std::string> CheckedBySqlite(sqlite3* db)
{
    int code = SQLITE_OK;
    std::vector<std::string> found = sorbel::IntegrityFindings(db, kCheckedErrors, kFindingsSaid, &code);
    if (code != SQLITE_OK) return StopWords(kStopped, SqliteStop{code, sqlite3_system_errno(db), found.front()});
    if (found == std::vector<std::string>{"ok"} &&
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return StopWords(kStopped, StopOn(db));
    found.insert(found.begin(), kFindings);
    return found;
}

// Refused with why, saying that the check, with writer's rights, gave no
// verdict of SQLite's, and what to do before the terminal's command.
[[noreturn]] void ThrowNoVerdict(const Writer& writer, const std::string& why, const std::string& fix)
{
    throw Refused("its copy's check, with " + RightsOf(writer) + ", " + why +
                  ", no verdict of SQLite's: nothing at the store's names changed; " + fix);
}

// Unreadable, saying why, unless SQLite finds the copy in work (holding
// held bytes in all) whole within its bound and it is one whole file
// afterwards. Only SQLite's word that the store is damaged (the check's
// findings, SQLITE_CORRUPT, SQLITE_NOTADB), or its end at its processor
// bound, judges the store: a check that could not make, write or read its
// files (no room, no inode, an I/O error, no memory), one stopped or ended
// by a signal (its user may send one), or one held back on the clock past
// the time its bound allows (a busy machine, a slow disk), says nothing of
// it, and the store is Refused as it stands, for a run once that is put
// right.
void CheckCopy(const WorkDirectory& work, uint64_t held, const Writer& writer)
{
    const CopyReading reading = ReadCopy(work, held, writer, CheckedBySqlite);
    if (reading.overran)
        throw Unreadable("SQLite's check of its copy ran past " + std::to_string(reading.seconds) +
                         " seconds of processor time, its bound for a store of this size: the kit makes a fresh store");
    if (!reading.cut.empty()) ThrowNoVerdict(writer, reading.cut, "let its check run to its end");
    SqliteStop stop = reading.failed;
    const std::vector<std::string>& said = reading.said;
    std::vector<std::string> found;
    if (stop.code == SQLITE_OK && said.size() > 1 && said[0] == kFindings)
        found.assign(said.begin() + 1, said.end());
    else if (stop.code == SQLITE_OK && (said.empty() || said[0] != kStopped || !ReadStop(said, &stop)))
        ThrowNoVerdict(writer, "said what no check says", "put that right");
    if (stop.code != SQLITE_OK && !SaysDamaged(stop))
        ThrowNoVerdict(
            writer,
            "could not go on (" + StopSaid(stop) + "; its file system then held " + RoomSaid(work.copyFd.Get()) + ")",
            "put that right");
    if (stop.code != SQLITE_OK) found.assign(1, stop.message);
    if (found != std::vector<std::string>{"ok"}) {
        // SQLite's words name what the store's writer named.
        for (std::string& finding : found) finding = PrintableName(finding);
        throw Unreadable("not a store SQLite can read whole (" + Joined(found, "; ") +
                         "): the kit makes a fresh store");
    }
    const std::string copy = work.name + "/copy";
    std::vector<std::string> beside = SortedNames(work.copyFd.Get(), copy);
    beside.erase(std::remove(beside.begin(), beside.end(), kStore), beside.end());
    if (!beside.empty())
        ThrowNoVerdict(writer, "found it whole but left " + Joined(beside, ", ") + " beside it", "put that right");
}

// A copy of the store and the journal or -wal beside it, sources (their
// names and what lstat found), checked: made in a directory of root's alone
// in the profile root, which comes with it. SQLite opens only the copy,
// where it plays the journal or -wal in, and the check reads every page
// within its bound; the old files are only read, each up to the size it had
// as it was opened, and only when the file system holds room for two
// copies of what they hold: room and bound go by that, never by a size.
// Unreadable when SQLite says the copy is damaged or its check runs past
// its bound; Refused, with what puts it right, when the copy cannot be
// made or checked; nothing of it is kept then.
CheckedCopy CopyStore(int baseFd, const std::string& base, const StoreFiles& sources, const TerminalJob& job)
{
    const std::string root = ProfileRootOf(job.terminal);
    WorkDirectory work;
    try {
        std::vector<CopySource> opened;
        for (const char* name : kStoreFiles) {
            const auto source = sources.find(name);
            if (source != sources.end())
                opened.push_back(OpenSource(baseFd, name, source->second, EndingOf(name), base + "/" + name));
        }
        const uint64_t held = HeldBy(opened);
        // Known before the copy is made; a rename still finds a mount of the
        // same file system elsewhere (MoveIn).
        struct stat rootSt;
        if (fstat(job.rootFd, &rootSt) != 0) ThrowErrno(root);
        if (rootSt.st_dev != job.device) throw Refused(kOtherFileSystem);
        // The copies, and the store's growth as the -wal goes into it.
        CheckRoom(job.rootFd, root, 2 * held);
        // Its writer's rights: the terminal user's, or root's uid alone, where
        // they alone could write every file; no user's where others could.
        std::vector<struct stat> files;
        for (const auto& source : sources) files.push_back(source.second);
        const Writer writer = WriterOf(files);
        SetAsideLeftWork(job.rootFd, root, job.stamp);
        work = MakeWork(job.rootFd, root, kWorkPrefix, writer);
        CopyIn(opened, work, writer);
        CheckCopy(work, held, writer);
        // Rows written into the store meanwhile would stay behind in what
        // is set aside.
        for (const CopySource& source : opened) RefuseGrown(source);
        HeldFd copy(openat(work.copyFd.Get(), kStore, kFileFlags));
        struct stat st;
        if (copy.Get() < 0 || fstat(copy.Get(), &st) != 0) ThrowErrno(kStore);
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) ThrowNoVerdict(writer, "changed its copy", "put that right");
        return CheckedCopy{std::move(copy), std::move(work)};
    } catch (const SystemFailure& failure) {
        RemoveWorkIfMade(job.rootFd, root, &work);
        // A lease is let go only by its holder, as the lock file's is.
        const bool leased = dynamic_cast<const Leased*>(&failure) != nullptr;
        throw Refused(std::string("its copy was not made (") + failure.what() +
                      "): nothing at the store's names changed; " + (leased ? "stop it" : "put that right"));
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

// The checked copy made the user's, with the user's own group, 0600, and
// put at the store's name, the old files set aside (why): no descriptor
// opened before reaches it. The names judged added to judged.
void PutCopyInPlace(int baseFd, const std::string& base, const StoreFiles& found, const CheckedCopy& copy,
                    const TerminalJob& job, const std::string& why, std::set<std::string>* judged)
{
    const int fd = copy.fd.Get();
    if (fchown(fd, job.terminal.user.uid, job.terminal.user.gid) != 0 || fchmod(fd, 0600) != 0 || fsync(fd) != 0)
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
    Say(RepairWord(entry) + ": now a checked copy of every row, " + job.terminal.user.name + "'s, 0600");
}

// The store's files found at their names refused, with the terminal's
// command, as they are: each one's name judged.
void RefuseStore(const std::string& base, const StoreFiles& found, const std::string& why, const TerminalJob& job,
                 std::set<std::string>* judged)
{
    Refuse(RepairWord(base + "/" + kStore) + " (" + Described(found.at(kStore)) + "): " + why, job.terminal.command);
    Add(judged, NamesOf(found));
}

}  // namespace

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

bool IsStoreWorkName(const std::string& name)
{
    return name.compare(0, sizeof kWorkPrefix - 1, kWorkPrefix) == 0;
}

}  // namespace qor_repair
