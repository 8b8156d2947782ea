// The directories the log collection walks, reached again by name rather
// than held open, so that a tree of any depth or breadth is walked and
// packed with a few descriptors.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// A directory the walk listed. It is reached again from its anchor, a
// directory the kit's walk opens by its path (OpenOwnDirectory): the
// profile directory, or the target of a link that walk follows. Below the
// anchor it is reached by names with no link followed, so that nothing
// renamed or swapped on the way leads outside the anchor or through a
// link; and it is taken only when it is still the directory listed.
// Its path is not held but made from the names when a line or a file taken
// needs it: the walk's work for a directory does not grow with the length of
// the path it lies at.
struct CLogDirectory
{
    std::shared_ptr<const CLogDirectory> parent;  // none for the profile directory
    std::string name;                             // in parent
    std::string anchorPath;                       // the path an anchor was opened by; empty below one
    size_t pathLength;                            // of its absolute path (LogDirectoryPath)
    struct stat info;                             // as listed
    size_t depth;                                 // directories above it

    // Opened by path, not by name in parent.
    bool IsAnchor() const { return !anchorPath.empty(); }
};

// The directory name in parent, of status info: an anchor opened by
// anchorPath, or, with anchorPath empty, reached by name in parent.
std::shared_ptr<const CLogDirectory> MakeLogDirectory(const std::shared_ptr<const CLogDirectory>& parent,
                                                      const std::string& name, const std::string& anchorPath,
                                                      const struct stat& info);

// directory's absolute path, as the filter and the archive name it: its
// anchor's path and the names below it.
std::string LogDirectoryPath(const CLogDirectory& directory);

// Holds the directory last reached open, and the few above it on its way,
// so that a walk that goes down and back up as a tree's listing does opens
// each directory about once (and no more than the tree holds), whatever the
// depth.
class CLogDirectoryCursor
{
public:
    // Directories held open above the one reached.
    static const size_t kLevelsKept = 8;

    CLogDirectoryCursor() = default;
    ~CLogDirectoryCursor();
    CLogDirectoryCursor(const CLogDirectoryCursor&) = delete;
    CLogDirectoryCursor& operator=(const CLogDirectoryCursor&) = delete;

    // The directory open on fd, which the kit's walk opened at path: an
    // anchor found in parent under name (none for the profile directory).
    // Takes fd, and holds it as the directory reached; null, with *problem
    // saying why, when it cannot be told what fd is.
    std::shared_ptr<const CLogDirectory> HoldAnchor(const std::shared_ptr<const CLogDirectory>& parent,
                                                    const std::string& name, const std::string& path, int fd,
                                                    std::string* problem);

    // A descriptor of directory, valid until the next call: from one held
    // open when that is it or above it, by ".." from the highest held when
    // that lies below it, otherwise from its anchor. -1, with *problem
    // saying why, when it cannot be reached or is no longer the directory
    // listed.
    int Reach(const std::shared_ptr<const CLogDirectory>& directory, std::string* problem);

private:
    bool OnHeldWay(const CLogDirectory* directory) const;
    // Closes what is held below depth on the way.
    void KeepDownTo(size_t depth);
    // The way becomes the one down to directory.
    void SetWay(const CLogDirectory* directory);
    // A descriptor of directory, which is on the way held, held as the
    // lowest; -1 when it cannot be reached from those held.
    int ClimbTo(const CLogDirectory* directory);
    // Holds fd as the lowest, closing the highest past kLevelsKept.
    void Push(int fd);
    void Release();

    std::shared_ptr<const CLogDirectory> m_held;
    // The directories from the profile directory down to the one held, by
    // depth.
    std::vector<const CLogDirectory*> m_way;
    // Descriptors of the lowest of them, the held one last.
    std::deque<int> m_open;
};
