#pragma once

// The door's walk: the one way the kit reaches a directory it makes or
// writes into. Such directories are shared between local users, and a path
// looked up by name goes wherever a link or a directory planted on the way
// leads. So the path is walked a component at a time, each opened on its
// parent's descriptor without following a link, and checked before
// anything is made or opened inside it; a link is followed only when no
// other user could have made or changed it. A missing directory is made
// through the door (MakeKitDirectory). What the caller then does in the
// directory it does relative to the descriptor returned.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// Opens the directory at path, walked from "/" (a relative path is first
// put below the working directory). A symbolic link on the way is followed,
// as the kernel's link protection has it, only when it belongs to the
// effective user or root and so does the directory holding it, which is
// writable by neither its group nor others (sticky or not); its target is
// walked the same way, an absolute one from "/", a relative one from the
// link's directory, at most 40 links in all. ".." is the parent of the
// directory reached, as the kernel has it, not of the name walked. Refused,
// with nothing made or opened inside the refused directory:
// - any other link, or a 41st; a component that is not a directory;
// - a component below a directory that its group or every user may write (at
//   any depth above it), unless it belongs to the effective user or root:
//   another user could swap it, or what is in it, for their own;
// - the directory itself unless it belongs to the effective user or root.
// Returns a read-only, close-on-exec descriptor of the directory, which the
// caller closes; or -1 with *problem naming the directory refused, as walked
// with its links resolved, and why ("/var/lib/qor/7 принадлежит другому
// пользователю (владелец nobody, права 0755)"), to follow a word such as
// "директория " in a log line.
int OpenOwnDirectory(const std::string& path, std::string* problem);

// Where a walk stopped short of the directory it was walking to, and why,
// for a caller that says it in words of its own; OpenOwnDirectory's problem
// is the door's wording of it.
struct WalkStop
{
    enum class Kind
    {
        Refused,       // info: what stands there, which the walk does not take (as OpenOwnDirectory says)
        Unreachable,   // error: it could not be looked at, or opened
        TooManyLinks,  // more links on the way than the kernel follows
        NotMade        // error, why: a missing directory could not be made
    };
    Kind kind = Kind::Unreachable;
    std::string path;  // as walked, links resolved
    struct stat info = {};
    int error = 0;    // errno's code
    std::string why;  // NotMade: the door's words for it
};

// As OpenOwnDirectory, -1 with *stop saying where and why the walk stopped.
int OpenOwnDirectory(const std::string& path, WalkStop* stop);

// As OpenOwnDirectory, but each missing directory is made with mode (the
// permission bits and the sticky bit, whatever the umask; existing ones keep
// theirs) before it is opened. A directory that cannot be made gives -1 with
// *problem naming it; the directories made before it stay. With
// privateBelowPrivate, one made inside a directory that no one but its owner
// may enter (a terminal's tree) is made 0700 instead: it stays its user's
// alone.
int MakeOwnDirectory(const std::string& path, mode_t mode, std::string* problem, bool privateBelowPrivate = false);

// The file at path named through its directory as OpenOwnDirectory walks to
// it, the links followed on the way resolved: the same file with no link
// before its own name (which is kept, not followed), for a library that
// refuses a path with any link in it (SQLite's SQLITE_OPEN_NOFOLLOW). Empty,
// with *problem as OpenOwnDirectory gives it, when the directory is refused.
std::string PathWithoutLinks(const std::string& path, std::string* problem);

// As OpenOwnDirectory, but path may also lead to an entry that is no
// directory, a link at its end followed as on the way: then the descriptor
// is of the directory holding that entry, with the same rules, and
// *fileName becomes the entry's own name there (no link), to open on the
// descriptor without following one. When path leads to a directory,
// *fileName is empty and the descriptor is that directory's.
int OpenOwnEntryDirectory(const std::string& path, std::string* fileName, std::string* problem);

// As OpenOwnDirectory; *openAbove becomes the path, as walked, of the
// nearest directory above the one opened that lets others rename what
// stands in it (LetsOthersRename), or empty when none does: whoever may
// write it could rename the way to the directory opened aside, with all it
// holds, and put their own in its place.
int OpenOwnDirectory(const std::string& path, std::string* problem, std::string* openAbove);

// Whether a directory of status directory lets users other than its owner
// rename what stands in it: its group or others may write it, and it is
// not sticky (/tmp is).
bool LetsOthersRename(const struct stat& directory);

// Whether the walk above follows a symbolic link of status link (the link's
// own, not its target's) found in a directory of status directory: for code
// that walks on below a directory it opened, and follows a link only as the
// kit would.
bool WalkFollowsLink(const struct stat& link, const struct stat& directory);
