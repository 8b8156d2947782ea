// How the repair looks at, opens and sets aside an entry: always relative to
// a directory it holds open (closed to other users first), never following
// a link, and never over another entry.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "repair_lines.h"

namespace qor_repair {

// Opening a directory walked to: read-only, never through a link.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The mode bits by which group or others may write an entry.
constexpr mode_t kOpenToOthers = S_IWGRP | S_IWOTH;
// Opening a regular file, judged first: a FIFO or a device never blocks.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A descriptor closed as it goes out of scope.
class HeldFd
{
public:
    explicit HeldFd(int fd = -1) : m_fd(fd) {}
    ~HeldFd();
    HeldFd(HeldFd&& other) noexcept : m_fd(other.Release()) {}
    HeldFd& operator=(HeldFd&& other) noexcept;
    HeldFd(const HeldFd&) = delete;
    HeldFd& operator=(const HeldFd&) = delete;
    int Get() const { return m_fd; }
    int Release();

private:
    int m_fd;
};

// Whether st describes an entry of root's or of the user uid: one no other
// user could have put there.
bool IsRootsOrUsers(const struct stat& st, uid_t uid);

// The status of the entry at name in the directory open on fd, no link
// followed; false when nothing is there (ENOENT); SystemFailure otherwise.
bool LstatAt(int fd, const std::string& name, struct stat* st);

// Whether an entry stands at name in the directory open on fd.
bool NameTaken(int fd, const std::string& name);

// Whether the entry at name in the directory open on fd is the file st
// describes.
bool NamesFile(int fd, const std::string& name, const struct stat& st);

// The names in the directory open on fd, sorted as bytes ("." and ".." left
// out). SystemFailure (path) when it cannot be read.
std::vector<std::string> SortedNames(int fd, const std::string& path);

// "<name>.older-<stamp>", name cut short (at a character's start) where
// the whole, with the letters FreeName may add, would be longer than a name
// may be.
std::string AsideName(const std::string& name, const std::string& stamp);

// An open that would wait for a lease's holder to let go of the file, not
// made (the kernel would tell the holder to): said as "PATH: in use by HOLDER, which holds a lease on it: an
// open would wait for it to let go", the holder ("process N (user)") named.
class Leased : public SystemFailure
{
public:
    Leased(const std::string& path, const std::string& holder);
    const std::string& Holder() const { return m_holder; }

private:
    std::string m_holder;
};

// The entry at name in the directory open on fd, which st says what it is,
// opened with flags (no link followed): the very one st was taken of, or
// SystemFailure (ESTALE, "replaced while looked at") for path; Leased,
// the open not made, where a lease on it would make the open wait.
int OpenJudged(int fd, const std::string& name, const struct stat& st, int flags, const std::string& path);

// The directory open on fd made root's with mode: the owner first, as a
// change of owner may clear mode bits. A descriptor another user opened
// before gives nothing then: every name made, renamed or looked up through
// it is judged by the mode it has now.
// A change is said ("PATH (nobody's directory, 0777): now root's, 0755")
// unless sayChange is false: a directory made just now, or one closed only
// while the repair works in it.
void CloseDirectory(int fd, mode_t mode, const std::string& path, bool sayChange = true);

// The line for a directory or file whose owner or mode the repair changed,
// as before describes it: "PATH (nobody's directory, 0777): now root's,
// 0755".
void SayChanged(const std::string& path, const struct stat& before, uid_t owner, mode_t mode);

// Renames from to to, never over an entry: false when to is taken.
// SystemFailure otherwise.
bool RenameUnlessTaken(int fromFd, const std::string& from, int toFd, const std::string& to);

// count random letters 'a' to 'z'.
std::string Letters(int count);

// name, or name with "-" and six letters after it when an entry stands
// there: free in the directory open on fd.
std::string FreeName(int fd, const std::string& name);

// The entry at name renamed, whole, to aside or, when that is taken, to a
// free name made from it: the name it now has.
std::string SetAside(int fd, const std::string& name, const std::string& aside);

// The entry at name (st), in directory (its path) open on fd, set aside
// whole to "<name>.older-<stamp>" and said, its new path last on the line,
// a word root pastes: the name it now has.
std::string SetAsideSaid(int fd, const std::string& directory, const std::string& name, const struct stat& st,
                         const std::string& why, const std::string& stamp);

// Which mount an entry lies on: its file system, and the mount's id where
// the system gives it (0 where not). A rename between two mounts fails, a
// bind mount of the same file system among them.
using Mount = std::pair<dev_t, uint64_t>;

// The mount of the entry at name in the directory open on fd (".": fd's
// own), no link followed; SystemFailure (path) when it cannot be looked at.
Mount MountOf(int fd, const std::string& name, const std::string& path);

// Refused where the directory at name in the one open on fd, at path, lies
// on another mount than root's (the profile root's): the repair puts things
// right only by renames on the profile root's file system, and nothing in
// unchanged changed. The refusal gives the README's way out: its command is
// "m=" and path's word (ShellWord), which the README's block for the mount
// takes, pasted unedited after it; then the run again.
void RefuseOtherMount(int fd, const std::string& name, const std::string& path, const Mount& root,
                      const std::string& unchanged);

// The status of the entry at name in the directory open on fd, which must
// be there (listed or made just now, where only root changes names): no
// link followed; SystemFailure, ENOENT too, otherwise.
struct stat LstatFound(int fd, const std::string& name);

}  // namespace qor_repair
