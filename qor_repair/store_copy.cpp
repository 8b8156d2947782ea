#include "store_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/write_all.h"
#include "confined_vfs.h"
#include "stat_calls.h"
#include "store_files.h"

namespace qor_repair {

namespace {

// How much of a store's file is read at a time as it is copied.
const size_t kChunk = 1 << 20;
// The bound of SQLite's work on a copy, not the kit's second for a start's
// repairs: root runs the repair once, and an honest store's check reads
// every page, on a register's slow disk too (a few seconds a megabyte); a
// schema another user wrote into a store they could write can make it cost
// hours, and the terminal stays root's meanwhile.
// The bound is processor time, so that a loaded machine, which gives the
// child a fraction of a core, never cuts short an honest one; the time it
// may take in all is that many times over, for one that waits on a disk
// rather than computes.
const int kCopySeconds = 2;
const int kCopySecondsPerMegabyte = 2;
const int kWallSecondsPerCopySecond = 30;
// The directory in a work directory the copy lies in.
const char kCopyDirectory[] = "copy";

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

// Refused: the file source describes grew as it was copied or checked.
[[noreturn]] void ThrowGrew(const CopySource& source)
{
    throw Refused(RepairWord(source.path) + " grew as it was copied and checked, past the " +
                  std::to_string(source.held) +
                  " bytes the room check counted (a process that holds it open writes into it): nothing at the "
                  "store's names changed; stop what writes into it");
}

// The first size bytes of the file open on source (fewer when it shrinks)
// written to a new file at name in the directory open on workFd, writer's:
// SQLite plays its journal in with the writer's rights. Only the extents of
// data SEEK_DATA and SEEK_HOLE find are read, and only what is not zeros in
// them written, each at its offset, the copy then cut to its size: a hole
// stays a hole, read as zeros, and the copy costs what the file holds. Not
// a copy up to the size SQLite's header gives: that is root reading what a
// user wrote, and an older SQLite's header says no size. What it holds may
// grow meanwhile, through a descriptor opened before: the copy stops before
// it writes more than the file held as it was opened, and a file that grew
// is refused (ThrowGrew).
void CopyBytes(const CopySource& from, int workFd, const std::string& name, const Writer& writer)
{
    const int source = from.fd.Get();
    const off_t size = from.size;
    const HeldFd target(openat(workFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (target.Get() < 0 || fchown(target.Get(), writer.uid, writer.gid) != 0) ThrowErrno(name);
    std::vector<char> chunk(static_cast<size_t>(std::min<off_t>(size, kChunk)));
    uint64_t written = 0;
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
            if (read.find_first_not_of('\0') != std::string_view::npos) {
                written += read.size();
                if (written > from.held) ThrowGrew(from);
                WriteAt(target.Get(), read, at);
            }
            at += got;
        }
    }
    RefuseGrown(from);
    struct stat now;
    if (fstat(source, &now) != 0 || ftruncate(target.Get(), std::min(size, now.st_size)) != 0) ThrowErrno("");
}

// The seconds SQLite's work on a copy holding held bytes may take.
int CopySeconds(uint64_t held)
{
    const uint64_t megabytes = (held + (1 << 20) - 1) >> 20;
    return kCopySeconds + static_cast<int>(std::min<uint64_t>(megabytes, 1 << 20)) * kCopySecondsPerMegabyte;
}

// use given the copy in the directory open on copyFd, opened through the
// confined VFS: the database, or nullptr and where SQLite stopped opening
// it. Run with the writer's rights.
bool WithCopy(int copyFd, const std::function<bool(sqlite3*, const SqliteStop&)>& use)
{
    // The kit's stat calls: a file dated past 2038 is read on 32-bit x86 too.
    sorbel::UseStatCallsWith64BitTimes();
    // Named through this process's descriptor of the directory, the one way
    // to it its user has; SQLite reaches the copy's own files there and
    // nothing else.
    const std::string path = "/proc/self/fd/" + std::to_string(copyFd) + "/" + kStore;
    const sorbel::CConfinedVfs vfs(path);
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, vfs.Name()) == SQLITE_OK;
    const bool result = use(opened ? db : nullptr, opened ? SqliteStop{} : StopOn(db));
    sqlite3_close(db);
    return result;
}

}  // namespace

CopySource OpenSource(int dirFd, const std::string& name, const struct stat& st, const std::string& ending,
                      const std::string& path)
{
    // Root may keep a file's time of access: reading it changes nothing.
    HeldFd fd(OpenJudged(dirFd, name, st, kFileFlags | O_NOATIME, path));
    struct stat opened;
    if (fstat(fd.Get(), &opened) != 0) ThrowErrno(path);
    return CopySource{ending, path, std::move(fd), opened.st_size, HeldBytes(opened)};
}

void RefuseGrown(const CopySource& source)
{
    struct stat now;
    if (fstat(source.fd.Get(), &now) != 0) ThrowErrno(source.path);
    if (now.st_size > source.size || HeldBytes(now) > source.held) ThrowGrew(source);
}

uint64_t HeldBy(const std::vector<CopySource>& sources)
{
    uint64_t held = 0;
    for (const CopySource& source : sources) held += source.held;
    return held;
}

void CheckRoom(int fd, const std::string& path, uint64_t needed)
{
    struct statvfs room;
    if (fstatvfs(fd, &room) != 0) ThrowErrno(path);
    const uint64_t available = static_cast<uint64_t>(room.f_bavail) * room.f_frsize;
    if (needed > available)
        throw Refused("its copy needs " + std::to_string(needed) + " bytes, the file system of " + RepairWord(path) +
                      " holds " + std::to_string(available) +
                      " free: nothing at the store's names changed; make room there");
}

WorkDirectory MakeWork(int parentFd, const std::string& parent, const std::string& prefix, const Writer& writer)
{
    for (;;) {
        const std::string name = prefix + Letters(8);
        if (mkdirat(parentFd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            ThrowErrno(parent + "/" + name);
        }
        WorkDirectory work{name, HeldFd(openat(parentFd, name.c_str(), kDirectoryFlags)), HeldFd()};
        if (work.fd.Get() < 0) ThrowErrno(parent + "/" + name);
        struct stat st;
        if (flock(work.fd.Get(), LOCK_EX) != 0 || fstat(work.fd.Get(), &st) != 0) ThrowErrno(parent + "/" + name);
        // Set aside by another run, as what a run cut short left, before it
        // was locked.
        if (!NamesFile(parentFd, name, st)) continue;
        const std::string copy = parent + "/" + name + "/" + kCopyDirectory;
        // What this run made goes with it where the rest cannot be made (no
        // inode left, say).
        try {
            if (mkdirat(work.fd.Get(), kCopyDirectory, 0700) != 0) ThrowErrno(copy);
            work.copyFd = HeldFd(openat(work.fd.Get(), kCopyDirectory, kDirectoryFlags));
            if (work.copyFd.Get() < 0 || fchown(work.copyFd.Get(), writer.uid, writer.gid) != 0) ThrowErrno(copy);
        } catch (const SystemFailure&) {
            RemoveWork(parentFd, parent, &work);
            throw;
        }
        return work;
    }
}

void RemoveWork(int parentFd, const std::string& parent, WorkDirectory* work)
{
    const std::string path = parent + "/" + work->name;
    if (work->copyFd.Get() >= 0) {
        const std::string copy = path + "/" + kCopyDirectory;
        for (const std::string& file : SortedNames(work->copyFd.Get(), copy))
            if (unlinkat(work->copyFd.Get(), file.c_str(), 0) != 0) ThrowErrno(copy + "/" + file);
        work->copyFd = HeldFd();
        if (unlinkat(work->fd.Get(), kCopyDirectory, AT_REMOVEDIR) != 0) ThrowErrno(copy);
    }
    work->fd = HeldFd();
    if (unlinkat(parentFd, work->name.c_str(), AT_REMOVEDIR) != 0) ThrowErrno(path);
}

void RemoveWorkIfMade(int parentFd, const std::string& parent, WorkDirectory* work)
{
    if (work->fd.Get() >= 0) RemoveWork(parentFd, parent, work);
}

void CopyIn(const std::vector<CopySource>& sources, const WorkDirectory& work, const Writer& writer)
{
    for (const CopySource& source : sources)
        if (source.ending.empty() || source.size != 0)
            CopyBytes(source, work.copyFd.Get(), kStore + source.ending, writer);
}

SqliteStop StopOn(sqlite3* db, const std::string& what)
{
    const int code = sqlite3_extended_errcode(db);
    return SqliteStop{code != SQLITE_OK ? code : SQLITE_ERROR, sqlite3_system_errno(db),
                      (what.empty() ? "" : what + ": ") + sqlite3_errmsg(db)};
}

std::vector<std::string> StopWords(const std::string& kind, const SqliteStop& stop)
{
    return {kind, std::to_string(stop.code), std::to_string(stop.systemError), stop.message};
}

bool ReadStop(const std::vector<std::string>& words, SqliteStop* stop)
{
    size_t code = 0;
    size_t systemError = 0;
    if (words.size() != 4 || !ReadCount(words[1], &code) || !ReadCount(words[2], &systemError) || code == SQLITE_OK)
        return false;
    *stop = SqliteStop{static_cast<int>(code), static_cast<int>(systemError), words[3]};
    return true;
}

bool SaysDamaged(const SqliteStop& stop)
{
    const int primary = stop.code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string StopSaid(const SqliteStop& stop)
{
    // SQLite keeps the error of its last system call: where it could not
    // make a file it last tried to open it as it stands (ENOENT), which
    // says nothing of why.
    const bool systemSays = stop.systemError != 0 && (stop.code & 0xff) != SQLITE_CANTOPEN;
    return PrintableName(stop.message) + ", SQLite's code " + std::to_string(stop.code) +
           (systemSays ? std::string(", the system's ") + std::strerror(stop.systemError) : "");
}

std::string RoomSaid(int fd)
{
    struct statvfs room;
    if (fstatvfs(fd, &room) != 0) return "its room unknown (" + std::string(std::strerror(errno)) + ")";
    return std::to_string(static_cast<uint64_t>(room.f_bavail) * room.f_frsize) + " bytes and " +
           std::to_string(room.f_favail) + " inodes free for its user";
}

CopyReading ReadCopy(const WorkDirectory& work, uint64_t held, const Writer& writer,
                     const std::function<std::vector<std::string>(sqlite3*)>& read)
{
    // "read" and what read returned, or "failed" and where SQLite stopped
    // (StopWords), as Encoded words; a newline ends them, so that a child
    // cut short says less.
    std::string text;
    CopyReading result = StreamCopy(
        work, held, writer,
        [&](sqlite3* db, const SqliteStop& failed, int fd) {
            std::vector<std::string> words = db == nullptr ? StopWords("failed", failed) : read(db);
            if (db != nullptr) words.insert(words.begin(), "read");
            return WriteAll(fd, Encoded(words) + '\n') == 0;
        },
        [&](std::string_view piece) { text.append(piece); });
    std::vector<std::string> words;
    if (result.overran || !result.cut.empty()) return result;
    if (text.empty() || text.back() != '\n' || !Decoded(text.substr(0, text.size() - 1), &words) || words.empty() ||
        (words[0] == "failed" && !ReadStop(words, &result.failed))) {
        result.cut = "said what no reading says";
    } else if (words[0] != "failed") {
        result.said.assign(words.begin() + 1, words.end());
    }
    return result;
}

CopyReading StreamCopy(const WorkDirectory& work, uint64_t held, const Writer& writer,
                       const std::function<bool(sqlite3*, const SqliteStop&, int)>& say,
                       const std::function<void(std::string_view)>& heard)
{
    CopyReading result;
    result.seconds = CopySeconds(held);
    const int copyFd = work.copyFd.Get();
    const WriterReading reading = StreamAsWriter(
        writer, {copyFd}, result.seconds, int64_t{result.seconds} * kWallSecondsPerCopySecond,
        [&](int fd) {
            return WithCopy(copyFd, [&](sqlite3* db, const SqliteStop& failed) { return say(db, failed, fd); });
        },
        heard);
    if (fchown(copyFd, 0, 0) != 0) ThrowErrno(work.name + "/" + kCopyDirectory);
    result.overran = reading.overran;
    if (!reading.ended && !reading.overran) result.cut = reading.cut;
    return result;
}

}  // namespace qor_repair
