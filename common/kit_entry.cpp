#include "common/kit_entry.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_owner.h"
#include "common/kit_entry_removal.h"
#include "common/kit_entry_table.h"
#include "common/kit_entry_walk.h"
#include "common/printable_name.h"
#include "common/random_name.h"
#include "common/same_file.h"
#include "common/system_text.h"
#include "common/write_all.h"

using kit_door::ActionFor;
using kit_door::ClassifyEntry;
using kit_door::IsOwn;

namespace {

// How often a name whose entry vanishes between the try to make it and
// the look at it is tried.
const int kTriesAtAVanishingName = 16;
// How often a random name is drawn before the door gives up on it: another
// user cannot guess it, so only a broken generator gets that far.
const int kAsideTries = 8;
const int kBesideLetters = 8;
const char kBesideMark = '~';
const char kRemovalPrefix[] = ".qor-removed-";
const char kReplacedMeanwhile[] = "на этом имени уже другой файл, он оставлен как есть";
const int kRemovalLetters = 12;

// Where name's extension begins (its last dot, not a leading one), or its end.
size_t ExtensionAt(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name.size() : dot;
}

// Whether found is name with the mark and kBesideLetters letters from first
// to last before its extension.
bool IsMarkedName(const std::string& found, const std::string& name, char first, char last)
{
    const size_t extension = ExtensionAt(name);
    const std::string stem = name.substr(0, extension) + kBesideMark;
    const std::string tail = name.substr(extension);
    if (found.size() != stem.size() + kBesideLetters + tail.size() || found.compare(0, stem.size(), stem) != 0 ||
        found.compare(found.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = stem.size(); i < stem.size() + kBesideLetters; ++i)
        if (found[i] < first || found[i] > last) return false;
    return true;
}

std::string AsideNameFor(AsideName kind, const std::string& like)
{
    switch (kind) {
        case AsideName::Removal:
            return RandomName(kRemovalPrefix, kRemovalLetters, "");
        case AsideName::Beside:
            return BesideName(like);
        case AsideName::Lines: {
            std::string name = BesideName(like);
            const size_t letters = ExtensionAt(like) + 1;
            for (size_t i = letters; i < letters + kBesideLetters && i < name.size(); ++i)
                name[i] = static_cast<char>(name[i] - 'a' + 'A');
            return name;
        }
    }
    return "";
}

// fd, when it is open on the inode st describes; otherwise closed, and -1
// (errno ESTALE; -1 as well for an fd of -1, errno as it is).
int KeepIfSame(int fd, const struct stat& st)
{
    if (fd < 0) return -1;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !SameFile(opened, st)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// Opens name in directory with access, neither made nor followed, and
// never waiting (O_NONBLOCK: it may have become a FIFO), when it is still
// the inode st describes: as KeepIfSame.
int OpenIfSame(int directory, const std::string& name, const struct stat& st, int access)
{
    return KeepIfSame(openat(directory, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), st);
}

// Reopens the inode open (O_PATH) on path, in directory at name, with
// access: through /proc, which names that very inode; where /proc is
// missing, by name, and then only when the name still leads to it. -1
// (errno saying why) otherwise.
int Reopen(int path, int directory, const std::string& name, const struct stat& st, int access)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", path);
    int fd = open(proc, access | O_CLOEXEC | O_NOCTTY);
    fd = fd < 0 && errno == ENOENT ? OpenIfSame(directory, name, st, access) : KeepIfSame(fd, st);
    if (fd < 0) return -1;
    fcntl(fd, F_SETFL, access & O_APPEND);
    return fd;
}

// Whether the table lets the kit remove the entry st describes at a name of
// kind: one it says to remove, or the kit user's own file or directory that
// it does not refuse (an own day log others could read goes with its day).
bool Removable(EntryName kind, const struct stat& st)
{
    const EntryAction action = ActionFor(kind, st);
    return action == EntryAction::Remove ||
           (action != EntryAction::Refuse && IsOwn(st) && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)));
}

}  // namespace

bool kit_door::IsOwn(const struct stat& st)
{
    return st.st_uid == geteuid();
}

KitEntry::~KitEntry()
{
    if (fd >= 0) close(fd);
}

int KitEntry::Release()
{
    const int released = fd;
    fd = -1;
    return released;
}

bool KitEntry::IsAnotherUsers() const
{
    return found == EntryFound::AnotherUsers || found == EntryFound::RootsWhileNotRoot;
}

namespace {

// A new file at name, made exclusively with access and exactly mode: its
// descriptor, or -1 (errno saying why).
int MakeExclusively(int directory, const std::string& name, int access, mode_t mode)
{
    const int fd = openat(directory, name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    // The umask may have taken bits away, never added them: the mode is exact.
    if (fd >= 0 && fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

bool LookAtKitEntry(int directory, const std::string& name, EntryName kind, KitEntry* entry)
{
    std::string problem;
    return OpenKitEntry(directory, name, kind, O_PATH, 0, entry, &problem);
}

bool JudgeHeldEntry(int fd, EntryName kind, KitEntry* entry)
{
    if (entry->fd >= 0) close(entry->Release());
    entry->made = false;
    if (fstat(fd, &entry->st) != 0) return false;
    entry->found = ClassifyEntry(entry->st);
    entry->action = ActionFor(kind, entry->st);
    return true;
}

bool CloseKitDirectory(int fd, EntryName kind, mode_t mode, struct stat* before)
{
    KitEntry held;
    if (!JudgeHeldEntry(fd, kind, &held) || !S_ISDIR(held.st.st_mode) ||
        held.action != EntryAction::ReplaceWithPrivateCopy || fchmod(fd, mode) != 0)
        return false;
    *before = held.st;
    return true;
}

bool MakeKitFile(int directory, const std::string& name, mode_t mode, std::string* problem)
{
    const int fd = MakeExclusively(directory, name, O_RDWR, mode);
    if (fd < 0) {
        if (errno != EEXIST) *problem = ErrnoText(errno);
        return false;
    }
    close(fd);
    return true;
}

bool OpenKitEntry(int directory, const std::string& name, EntryName kind, int access, mode_t made, KitEntry* entry,
                  std::string* problem)
{
    if (entry->fd >= 0) close(entry->Release());
    entry->made = false;
    int path = -1;
    for (int attempt = 1; path < 0; ++attempt) {
        if (made != 0) {
            const int fd = MakeExclusively(directory, name, access, made);
            if (fd >= 0) {
                fstat(fd, &entry->st);
                entry->fd = fd;
                entry->made = true;
                entry->found = ClassifyEntry(entry->st);
                entry->action = ActionFor(kind, entry->st);
                return true;
            }
            if (errno != EEXIST) {
                *problem = ErrnoText(errno);
                return false;
            }
        }
        path = openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (path >= 0) break;
        if (errno != ENOENT || made == 0) {
            if (errno != ENOENT) *problem = ErrnoText(errno);
            return false;
        }
        // Gone since it stopped the making (another user's entry made and
        // removed over and over): the name is tried again, a few times.
        if (attempt == kTriesAtAVanishingName) {
            *problem =
                "запись на этом имени исчезала при каждой из " + std::to_string(attempt) + " попыток его открыть";
            errno = EEXIST;
            return false;
        }
    }
    if (fstat(path, &entry->st) != 0) {
        *problem = ErrnoText(errno);
        close(path);
        return false;
    }
    entry->found = ClassifyEntry(entry->st);
    entry->action = ActionFor(kind, entry->st);
    const bool taken = entry->action == EntryAction::Use || entry->action == EntryAction::ReplaceWithPrivateCopy;
    // Only what access asks for: a directory for O_DIRECTORY, a regular file
    // otherwise; never a FIFO, a socket or a device.
    const bool wanted = (access & O_DIRECTORY) != 0 ? S_ISDIR(entry->st.st_mode) : S_ISREG(entry->st.st_mode);
    if (taken && wanted) {
        entry->fd = Reopen(path, directory, name, entry->st, access);
        if (entry->fd < 0) {
            *problem = errno == ESTALE ? "файл заменён, пока его открывали" : ErrnoText(errno);
            close(path);
            return false;
        }
    }
    close(path);
    return true;
}

namespace {

// The directory of path, walked to from "/" (OpenOwnDirectory), and *name
// the last part of path; with followLink, a link at that name is followed
// as the walk follows one on the way, and *name is what it leads to. A
// descriptor, or -1 with *problem saying why.
int OpenDirectoryOf(const std::string& path, bool followLink, std::string* name, std::string* problem)
{
    int fd = -1;
    if (followLink) {
        fd = OpenOwnEntryDirectory(path, name, problem);
    } else {
        const size_t slash = path.rfind('/');
        *name = slash == std::string::npos ? path : path.substr(slash + 1);
        fd = OpenOwnDirectory(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash), problem);
    }
    if (fd >= 0 && name->empty()) {
        close(fd);
        *problem = ErrnoText(EISDIR);
        errno = EISDIR;
        return -1;
    }
    // The caller names the path: a missing part of it is said as the system
    // says it; a refusal names the entry on the way that was refused.
    if (fd < 0 && errno == ENOENT) *problem = ErrnoText(ENOENT);
    return fd;
}

}  // namespace

bool SetLinesAside(int directory, const std::string& name, EntryName kind, mode_t mode, KitEntry* entry,
                   struct stat* before, std::string* aside, std::string* problem)
{
    if (entry->action != EntryAction::ReplaceWithPrivateCopy || entry->fd < 0 || !S_ISREG(entry->st.st_mode)) {
        *problem = EntryProblem(entry->st, S_IFREG);
        return false;
    }
    // Renamed whole, never copied: a file of any size costs nothing. Its
    // name is one no file beside is given, so no later start writes it.
    *aside = RenameAside(directory, name, directory, AsideName::Lines, name);
    if (aside->empty()) {
        *problem = EntryProblem(entry->st, S_IFREG) + ", а отложить его не удалось (" + ErrnoText(errno) + ")";
        return false;
    }
    fchmod(entry->fd, mode);
    *before = entry->st;
    const int access = fcntl(entry->fd, F_GETFL) & (O_ACCMODE | O_APPEND);
    if (!OpenKitEntry(directory, name, kind, access, mode, entry, problem)) return false;
    if (entry->made) return true;
    *problem = "на этом имени уже другой файл";
    return false;
}

bool OpenKitEntryAt(const std::string& path, EntryName kind, int access, mode_t made, KitEntry* entry,
                    std::string* problem)
{
    std::string name;
    const int fd =
        OpenDirectoryOf(path, kit_door::IsTrustedName(kind) || kit_door::IsReadSettings(kind), &name, problem);
    if (fd < 0) return false;
    const bool opened = OpenKitEntry(fd, name, kind, access, made, entry, problem);
    const int error = errno;
    close(fd);
    errno = error;
    return opened;
}

bool RenameNoReplace(int fromDirectory, const std::string& from, int toDirectory, const std::string& to)
{
    if (renameat2(fromDirectory, from.c_str(), toDirectory, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system without it: a second link fails as well where to is,
    // and from's inode stays linked at to. A directory has no second link,
    // and is then not renamed at all.
    if (linkat(fromDirectory, from.c_str(), toDirectory, to.c_str(), 0) != 0) return false;
    unlinkat(fromDirectory, from.c_str(), 0);
    return true;
}

bool ReplaceKitEntry(int directory, const std::string& from, const std::string& name, EntryName kind,
                     const struct stat& only, std::string* problem)
{
    const EntryAction action = ActionFor(kind, only);
    if (action != EntryAction::Use && action != EntryAction::ReplaceWithPrivateCopy) {
        *problem = EntryLine(kind, name, only, "");
        return false;
    }
    struct stat st;
    if (renameat2(directory, from.c_str(), directory, name.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL) {
            *problem = ErrnoText(errno);
            return false;
        }
        // A file system without the exchange: the name is looked at just
        // before the rename.
        if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(st, only)) {
            *problem = kReplacedMeanwhile;
            return false;
        }
        if (renameat(directory, from.c_str(), directory, name.c_str()) == 0) return true;
        *problem = ErrnoText(errno);
        return false;
    }
    if (fstatat(directory, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, only) && !S_ISDIR(st.st_mode)) {
        unlinkat(directory, from.c_str(), 0);
        return true;
    }
    renameat2(directory, from.c_str(), directory, name.c_str(), RENAME_EXCHANGE);
    *problem = kReplacedMeanwhile;
    return false;
}

bool MakeKitDirectory(int directory, const std::string& name, EntryName kind, mode_t mode, KitEntry* entry,
                      std::string* problem)
{
    const bool made = mkdirat(directory, name.c_str(), mode & 0777) == 0;
    if (!made && errno != EEXIST) {
        *problem = ErrnoText(errno);
        return false;
    }
    if (!OpenKitEntry(directory, name, kind, O_RDONLY | O_DIRECTORY, 0, entry, problem)) return false;
    // What it opened is what it made only when it is its user's own (one
    // removed and made again meanwhile by someone else is not).
    entry->made = made && entry->fd >= 0 && IsOwn(entry->st);
    if (entry->made && (entry->st.st_mode & 07777) != mode && fchmod(entry->fd, mode) == 0)
        entry->st.st_mode = (entry->st.st_mode & ~07777) | mode;
    return true;
}

namespace {

// The text of fd from its start; false when it cannot be read.
bool ReadBack(int fd, std::string* text)
{
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        text->append(buffer, static_cast<size_t>(n));
    }
}

// Rewrites the file the table uses as it stands at name through its own
// inode: 0, or the error of the step that failed (EIO when what is read
// back differs). A failure part-way leaves it damaged, which the read-back
// reports.
int RewriteInPlace(int directory, const std::string& name, EntryName kind, const std::string& text,
                   std::string* problem)
{
    KitEntry entry;
    if (!OpenKitEntry(directory, name, kind, O_RDWR, 0, &entry, problem)) {
        const int error = errno != 0 ? errno : EIO;
        if (problem->empty()) *problem = ErrnoText(error);
        return error;
    }
    if (entry.fd < 0 || entry.action != EntryAction::Use) {
        *problem = EntryProblem(entry.st, S_IFREG) + ", а новый файл рядом создать нельзя";
        return EPERM;
    }
    int error = WriteAll(entry.fd, text);
    if (error == 0 && ftruncate(entry.fd, static_cast<off_t>(text.size())) != 0) error = errno;
    if (error == 0 && fsync(entry.fd) != 0) error = errno;
    std::string back;
    if (error == 0 && (!ReadBack(entry.fd, &back) || back != text)) error = EIO;
    if (close(entry.Release()) != 0 && error == 0) error = errno;
    if (error != 0) *problem = ErrnoText(error);
    return error;
}

// Puts the new file at from in place of what stands at name (nothing, or
// what the table lets a new file replace): 0, or the error with *problem.
int PutInPlace(int directory, const std::string& from, const std::string& name, EntryName kind, std::string* problem)
{
    for (int attempt = 0; attempt < kTriesAtAVanishingName; ++attempt) {
        if (RenameNoReplace(directory, from, directory, name)) return 0;
        if (errno != EEXIST && errno != ENOTEMPTY) {
            *problem = ErrnoText(errno);
            return errno;
        }
        struct stat st;
        if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            *problem = ErrnoText(EISDIR);
            return EISDIR;
        }
        // Only that very inode, and only what the table lets a new file
        // replace.
        if (ReplaceKitEntry(directory, from, name, kind, st, problem)) return 0;
        if (*problem != kReplacedMeanwhile) return EPERM;
    }
    *problem = "запись на этом имени менялась при каждой из " + std::to_string(kTriesAtAVanishingName) + " попыток";
    return EAGAIN;
}

}  // namespace

int ReplaceKitFile(int directory, const std::string& name, EntryName kind, const std::string& text, mode_t mode,
                   const std::function<bool(int fd)>& prepare, bool* inPlace, std::string* problem)
{
    std::string made;
    int fd = -1;
    for (int attempt = 0; attempt < kAsideTries && fd < 0; ++attempt) {
        made = AsideNameFor(AsideName::Removal, "");
        if (made.empty()) break;
        fd = MakeExclusively(directory, made, O_RDWR, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = made.empty() ? EAGAIN : errno;
        if (inPlace != nullptr && (error == EACCES || error == EPERM)) {
            *inPlace = true;
            return RewriteInPlace(directory, name, kind, text, problem);
        }
        *problem = ErrnoText(error);
        return error;
    }
    int error = 0;
    if (prepare && !prepare(fd))
        error = errno != 0 ? errno : EIO;
    else
        error = WriteAll(fd, text);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0)
        *problem = ErrnoText(error);
    else
        error = PutInPlace(directory, made, name, kind, problem);
    if (error != 0) {
        unlinkat(directory, made.c_str(), 0);
        return error;
    }
    // The rename itself must reach the disk too.
    fsync(directory);
    return 0;
}

int ReplaceKitFileAt(const std::string& path, EntryName kind, const std::string& text, mode_t mode,
                     const std::function<bool(int fd)>& prepare, bool* inPlace, std::string* problem)
{
    std::string name;
    const int fd = OpenDirectoryOf(path, false, &name, problem);
    // Never 0 for a directory not reached.
    if (fd < 0) return errno != 0 ? errno : EACCES;
    const int error = ReplaceKitFile(fd, name, kind, text, mode, prepare, inPlace, problem);
    close(fd);
    return error;
}

std::string RenameAside(int from, const std::string& name, int to, AsideName kind, const std::string& like)
{
    for (int attempt = 0; attempt < kAsideTries; ++attempt) {
        const std::string aside = AsideNameFor(kind, like);
        if (aside.empty()) {
            errno = EAGAIN;
            return "";
        }
        if (RenameNoReplace(from, name, to, aside)) return aside;
        if (errno != EEXIST && errno != ENOTEMPTY) return "";
    }
    return "";
}

namespace {

// The first step of a removal: the entry renamed aside and looked at there.
struct MovedToJudge
{
    std::string name;     // its aside name; empty when it could not be renamed
    int error = 0;        // why it could not be renamed (ENOENT: nothing was there) or looked at
    struct stat st = {};  // what stands at the aside name, when error is 0
};

// Renames name in the directory open on directory aside for removal and
// looks at what stands there then: under a name no one else knows, what is
// judged now is what goes.
MovedToJudge MoveToJudge(int directory, const std::string& name)
{
    MovedToJudge moved;
    moved.name = RenameAside(directory, name, directory, AsideName::Removal, "");
    if (moved.name.empty())
        moved.error = errno;
    else if (fstatat(directory, moved.name.c_str(), &moved.st, AT_SYMLINK_NOFOLLOW) != 0)
        moved.error = errno;
    return moved;
}

}  // namespace

KitSetAside SetKitEntryAside(int directory, const std::string& name, EntryName kind, bool removeEmpty,
                             std::string* aside, struct stat* moved, std::string* problem)
{
    const MovedToJudge judged = MoveToJudge(directory, name);
    if (judged.name.empty()) {
        if (judged.error == ENOENT) return KitSetAside::Gone;
        *problem = ErrnoText(judged.error);
        return KitSetAside::Failed;
    }
    *aside = judged.name;
    *moved = judged.st;
    if (judged.error != 0) {
        moved->st_mode = 0;
        return KitSetAside::Aside;
    }
    // Under a name no one else knows: what is judged now is what goes.
    if (removeEmpty && S_ISDIR(judged.st.st_mode) && IsOwn(judged.st) && Removable(kind, judged.st) &&
        unlinkat(directory, judged.name.c_str(), AT_REMOVEDIR) == 0)
        return KitSetAside::Removed;
    return KitSetAside::Aside;
}

KitRemoval RemoveKitEntry(int directory, const std::string& name, EntryName kind, RemovalDeadline until,
                          std::string* aside, std::string* said)
{
    const MovedToJudge judged = MoveToJudge(directory, name);
    const std::string& moved = judged.name;
    if (moved.empty()) {
        if (judged.error == ENOENT) return KitRemoval::Removed;
        *said = "не удалось переименовать (" + ErrnoText(judged.error) + ")";
        return KitRemoval::Stays;
    }
    if (judged.error != 0) {
        *said = ErrnoText(judged.error);
        *aside = moved;
        return KitRemoval::LeftAside;
    }
    const struct stat& st = judged.st;
    std::string why;
    if (!Removable(kind, st)) {
        why = EntryLine(kind, name, st, "");
        if (why.empty()) why = "не удаляется (" + OwnerAndMode(st) + ")";
    } else if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(directory, moved.c_str(), 0) == 0 || errno == ENOENT) return KitRemoval::Removed;
        why = ErrnoText(errno);
    } else {
        if (RemoveOwnTree(directory, moved, until, &why) == TreeRemoval::Removed) return KitRemoval::Removed;
    }
    // Not the kit's to remove, or not all of it in time: back where it was,
    // unless its name was taken meanwhile.
    *said = why;
    if (RenameNoReplace(directory, moved, directory, name)) return KitRemoval::Stays;
    *aside = moved;
    *said += "; оставлено под именем " + PrintableName(moved);
    return KitRemoval::LeftAside;
}

SameRemoval RemoveKitEntryIfSame(int directory, const std::string& name, EntryName kind, const struct stat& only,
                                 std::string* said)
{
    // A directory goes only with what it holds (RemoveKitEntry).
    if (S_ISDIR(only.st_mode)) {
        *said = ErrnoText(EISDIR);
        return SameRemoval::Stays;
    }
    const MovedToJudge judged = MoveToJudge(directory, name);
    const std::string& moved = judged.name;
    if (moved.empty()) {
        if (judged.error == ENOENT) return SameRemoval::Changed;
        *said = ErrnoText(judged.error);
        return SameRemoval::Stays;
    }
    const bool same =
        judged.error == 0 && SameFile(judged.st, only) && !S_ISDIR(judged.st.st_mode) && Removable(kind, judged.st);
    if (same) {
        if (unlinkat(directory, moved.c_str(), 0) == 0) return SameRemoval::Removed;
        *said = ErrnoText(errno);
    }
    // Another entry by now, or one that stays: back at its name, or, that
    // taken meanwhile, left aside for the sweep's judging.
    RenameNoReplace(directory, moved, directory, name);
    return same ? SameRemoval::Stays : SameRemoval::Changed;
}

bool ReadKitEntry(int directory, const std::string& name, int access, KitEntry* entry)
{
    if (entry->fd >= 0) close(entry->Release());
    entry->made = false;
    const int path = openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (path < 0) return false;
    if (fstat(path, &entry->st) != 0) {
        const int error = errno;
        close(path);
        errno = error;
        return false;
    }
    entry->found = ClassifyEntry(entry->st);
    // Only read, whoever's: no row of the table is carried out.
    entry->action = EntryAction::Use;
    const bool wanted = (access & O_DIRECTORY) != 0 ? S_ISDIR(entry->st.st_mode) : S_ISREG(entry->st.st_mode);
    if (wanted) entry->fd = Reopen(path, directory, name, entry->st, (access & O_DIRECTORY) | O_RDONLY);
    const int error = errno;
    close(path);
    errno = error;
    return !wanted || entry->fd >= 0;
}

int OpenToRemove(int directory, const std::string& name, EntryName kind, const struct stat& only, int access)
{
    if (ActionFor(kind, only) != EntryAction::Remove || !S_ISREG(only.st_mode)) {
        errno = EPERM;
        return -1;
    }
    return OpenIfSame(directory, name, only, access);
}

namespace {

// Whether st is a regular file with one link whose owner the caller
// accepts; *problem says why not otherwise, in the door's one wording.
bool IsSingleRegularFile(const struct stat& st, bool ownerAccepted, std::string* problem)
{
    if (S_ISREG(st.st_mode) && st.st_nlink == 1 && ownerAccepted) return true;
    *problem = EntryProblem(st, S_IFREG);
    return false;
}

}  // namespace

bool IsOwnRegularFile(const struct stat& st, std::string* problem)
{
    return IsSingleRegularFile(st, IsOwn(st), problem);
}

bool IsDirectoryOwnersRegularFile(const struct stat& st, uid_t directoryOwner, std::string* problem)
{
    return IsSingleRegularFile(st, st.st_uid == directoryOwner || IsOwn(st), problem);
}

std::string EntryProblem(const struct stat& st, mode_t wanted)
{
    const char* why = nullptr;
    if (S_ISLNK(st.st_mode))
        why = "символическая ссылка";
    else if ((st.st_mode & S_IFMT) != wanted)
        why = wanted == S_IFDIR ? "не директория" : "не обычный файл";
    else if (S_ISREG(st.st_mode) && st.st_nlink != 1)
        why = "у файла несколько жёстких ссылок";
    else if (!IsOwn(st))
        why = "принадлежит другому пользователю";
    else if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = "открыта для записи другим пользователям";
    else if (S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0)
        why = "открыта другим пользователям";
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        why = "доступен на запись группе или остальным";
    else if ((st.st_mode & 077) != 0)
        why = "доступен группе или остальным";
    return why == nullptr ? "" : why + std::string(" (") + OwnerAndMode(st) + ")";
}

std::string BesideName(const std::string& name)
{
    const size_t extension = ExtensionAt(name);
    return RandomName(name.substr(0, extension) + kBesideMark, kBesideLetters, name.substr(extension));
}

bool IsBesideName(const std::string& found, const std::string& name)
{
    return IsMarkedName(found, name, 'a', 'z');
}

bool IsSetAsideName(const std::string& name)
{
    return name.compare(0, sizeof kRemovalPrefix - 1, kRemovalPrefix) == 0;
}

bool IsSetAsideLogName(const std::string& found, const std::string& name)
{
    return IsMarkedName(found, name, 'A', 'Z');
}
