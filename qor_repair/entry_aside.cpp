/*
 * Works on directory entries through an open directory descriptor and a name: looks them up
 * without following a symbolic link, opens them, and renames them out of the way without replacing
 * anything. A caller first takes an entry's stat, then hands that same stat to the open or to the
 * message, so what was judged is what gets opened or described. Setting aside runs from building a
 * bounded name, through finding a free one, to a rename that refuses a taken target. Absence and a
 * taken name come back as plain results where a caller can go on; other failures are thrown.
 */
#include "entry_aside.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>

#include "common/directory_listing.h"
#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/random_name.h"
#include "common/repair_command.h"
#include "common/same_file.h"
#include "common/user_name.h"
#include "lock_holders.h"

namespace qor_repair {

HeldFd::~HeldFd()
{
    if (m_fd >= 0) close(m_fd);
}

HeldFd& HeldFd::operator=(HeldFd&& other) noexcept
{
    // Without this test, assigning an object to itself would close its descriptor and then keep
    // the closed number.
    if (this != &other) {
        if (m_fd >= 0) close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

// Ownership passes to the caller, who must close the descriptor; the -1 left behind keeps the
// destructor from closing it too.
int HeldFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool IsRootsOrUsers(const struct stat& st, uid_t uid)
{
    return st.st_uid == 0 || st.st_uid == uid;
}

bool LstatAt(int fd, const std::string& name, struct stat* st)
{
    if (fstatat(fd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    // Only ENOENT counts as absence. Any other error throws, so NameTaken and NamesFile never take
    // a failed look for a free or a different name.
    if (errno == ENOENT) return false;
    ThrowErrno(name);
}

bool NamesFile(int fd, const std::string& name, const struct stat& st)
{
    struct stat named;
    return LstatAt(fd, name, &named) && SameFile(named, st);
}

bool NameTaken(int fd, const std::string& name)
{
    struct stat st;
    return LstatAt(fd, name, &st);
}

std::vector<std::string> SortedNames(int fd, const std::string& path)
{
    std::vector<ListedEntry> entries;
    std::string problem;
    // Both bounds are at their maximum, so neither time nor count ends the listing early; anything
    // but a whole listing throws rather than giving some of the names.
    const ListingBound everything{std::chrono::steady_clock::time_point::max(), std::numeric_limits<size_t>::max()};
    if (ListDirectory(fd, everything, &entries, &problem) != Listing::Whole) throw SystemFailure(errno, path);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (ListedEntry& entry : entries) names.push_back(std::move(entry.name));
    std::sort(names.begin(), names.end());
    return names;
}

Leased::Leased(const std::string& path, const std::string& holder)
    : SystemFailure(EWOULDBLOCK, path,
                    "in use by " + holder + ", which holds a lease on it: an open would wait for it to let go"),
      m_holder(holder)
{
}

int OpenJudged(int fd, const std::string& name, const struct stat& st, int flags, const std::string& path)
{
    // An open that a lease makes wait tells its holder to let go, which
    // ends one that leaves SIGIO at its default: a holder the kernel's
    // table lists is named and never told. Only a lease taken after that
    // look fails the open (O_NONBLOCK) and is named then; the file is
    // opened again where it was let go already. Only a regular file takes
    // a lease.
    int opened = -1;
    // At most two opens: the first EWOULDBLOCK leads to a second look at the leases, which may now
    // name the holder, and a second EWOULDBLOCK throws without a name.
    for (int look = 0;; ++look) {
        const LockHolder holder = S_ISREG(st.st_mode) ? LeaseHolderOf(st, flags) : LockHolder();
        if (holder.held) throw Leased(path, holder.text);
        opened = openat(fd, name.c_str(), flags);
        if (opened >= 0 || errno != EWOULDBLOCK) break;
        if (look > 0) throw Leased(path, "a process not named here");
    }
    if (opened < 0) ThrowErrno(path);
    struct stat held;
    // The name may have been given to another file since st was taken, so device and inode are
    // compared on the descriptor itself. On success the caller owns that descriptor.
    if (fstat(opened, &held) != 0 || held.st_dev != st.st_dev || held.st_ino != st.st_ino) {
        close(opened);
        throw SystemFailure(ESTALE, path, "replaced while looked at");
    }
    return opened;
}

void CloseDirectory(int fd, mode_t mode, const std::string& path, bool sayChange)
{
    struct stat before;
    // The owner changes before the mode: once root owns the directory, its former owner can no
    // longer chmod it back. The descriptor stays open.
    if (fstat(fd, &before) != 0 || fchown(fd, 0, 0) != 0 || fchmod(fd, mode) != 0) ThrowErrno(path);
    if (sayChange) SayChanged(path, before, 0, mode);
}

void SayChanged(const std::string& path, const struct stat& before, uid_t owner, mode_t mode)
{
    // The mask drops the file type bits: a directory's 040700 compares as 0700.
    if (before.st_uid == owner && (before.st_mode & 07777) == mode) return;
    Say(RepairWord(path) + " (" + Described(before) + "): now " + UserName(owner) + "'s, " + ModeText(mode));
}

bool RenameUnlessTaken(int fromFd, const std::string& from, int toFd, const std::string& to)
{
    if (RenameNoReplace(fromFd, from, toFd, to)) return true;
    if (errno == EEXIST) return false;
    ThrowErrno(from);
}

std::string Letters(int count)
{
    const std::string letters = RandomName("", count, "");
    if (letters.empty()) ThrowErrno("");
    return letters;
}

std::string AsideName(const std::string& name, const std::string& stamp)
{
    // With a 15-byte stamp the suffix is 22 bytes and room is 255 - 22 - 7 = 226: a 240-byte name
    // is cut to at most 226, and even with FreeName's addition the whole fits in 255.
    const std::string suffix = ".older-" + stamp;
    // Room for FreeName's "-" and six letters.
    const size_t room = NAME_MAX - suffix.size() - 7;
    size_t length = std::min(name.size(), room);
    // A UTF-8 character is not cut in two.
    while (length < name.size() && length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length) + suffix;
}

// The answer holds only for the moment of the look, since nothing reserves the name; SetAside
// therefore relies on its rename to settle it.
std::string FreeName(int fd, const std::string& name)
{
    std::string candidate = name;
    while (NameTaken(fd, candidate)) candidate = name + "-" + Letters(6);
    return candidate;
}

std::string SetAside(int fd, const std::string& name, const std::string& aside)
{
    for (;;) {
        const std::string target = FreeName(fd, aside);
        // A false here means the target was taken after FreeName looked, so the loop picks another
        // name.
        if (RenameUnlessTaken(fd, name, fd, target)) return target;
    }
}

std::string SetAsideSaid(int fd, const std::string& directory, const std::string& name, const struct stat& st,
                         const std::string& why, const std::string& stamp)
{
    // The name returned may carry extra letters, so callers must use it rather than work it out
    // from the stamp. The line is said only once the rename is done.
    const std::string aside = SetAside(fd, name, AsideName(name, stamp));
    Say(RepairWord(directory + "/" + name) + " (" + Described(st) + "): " + why +
        ": set aside whole: " + RepairWord(directory + "/" + aside));
    return aside;
}

struct stat LstatFound(int fd, const std::string& name)
{
    struct stat st;
    if (!LstatAt(fd, name, &st)) throw SystemFailure(ENOENT, name);
    return st;
}

Mount MountOf(int fd, const std::string& name, const std::string& path)
{
    struct statx st;
    if (statx(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &st) != 0) ThrowErrno(path);
    // The device alone cannot tell a bind mount of the same file system from its surroundings; the
    // mount ID can. Where the kernel does not report one, 0 stands in and only the device tells
    // mounts apart.
    return {makedev(st.stx_dev_major, st.stx_dev_minor), (st.stx_mask & STATX_MNT_ID) != 0 ? st.stx_mnt_id : 0};
}

void RefuseOtherMount(int fd, const std::string& name, const std::string& path, const Mount& root,
                      const std::string& unchanged)
{
    if (MountOf(fd, name, path) == root) return;
    const std::string said = RepairWord(path) +
                             ": another file system is mounted there, not the profile root's, where the repair makes "
                             "and renames what it puts right: nothing in " +
                             RepairWord(unchanged) + " changed; ";
    // The README's block takes the mount point from the line: "m=" and it,
    // a word for cp, umount and mv.
    const std::string word = ShellWord(path);
    if (word.empty())
        throw Refused(said +
                      "its name ends in a newline, which no command can name: unmount it, first moving what "
                      "it holds into a directory at its name on the profile root's file system where that is "
                      "to stay");
    throw Refused(said +
                      "take its line out of /etc/fstab, then, as the README's \"Moving from an older kit\" says, run "
                      "this, then its block for the mount, then this run again",
                  "m=" + word, ": ");
}

}  // namespace qor_repair
