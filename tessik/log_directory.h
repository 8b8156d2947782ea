// The directories the log collection walks, reached again by name rather
// than held open, so that a tree of any depth or breadth is walked and
// packed with a few descriptors.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

// A directory the walk listed. It is reached again from its anchor, a
// directory the kit's walk opens by its path (OpenOwnDirectory): the
// profile directory, or the target of a link that walk follows. Below the
// anchor it is reached by names with no link followed, so that nothing
// renamed or swapped on the way leads outside the anchor or through a
// link; and it is taken only when it is still the directory listed.
struct CLogDirectory
{
    std::shared_ptr<const CLogDirectory> parent;  // none for the profile directory
    std::string name;                             // in parent
    std::string path;                             // absolute, as the filter and the archive name it
    bool anchor;                                  // opened by path, not by name in parent
    struct stat info;                             // as listed
};

// Holds one directory of the walk open at a time.
class CLogDirectoryCursor
{
public:
    CLogDirectoryCursor() = default;
    ~CLogDirectoryCursor();
    CLogDirectoryCursor(const CLogDirectoryCursor&) = delete;
    CLogDirectoryCursor& operator=(const CLogDirectoryCursor&) = delete;

    // The directory the kit's walk opens at path, an anchor found in parent
    // under name (none for the profile directory), held open; null, with
    // *problem saying why, when that walk refuses it.
    std::shared_ptr<const CLogDirectory> ReachAnchor(const std::shared_ptr<const CLogDirectory>& parent,
                                                     const std::string& name, const std::string& path,
                                                     std::string* problem);

    // A descriptor of directory, held until the next call: opened from the
    // directory held when that lies above it, otherwise from its anchor. -1,
    // with *problem saying why, when it cannot be reached or is no longer
    // the directory listed.
    int Reach(const std::shared_ptr<const CLogDirectory>& directory, std::string* problem);

private:
    void Hold(const std::shared_ptr<const CLogDirectory>& directory, int fd);

    std::shared_ptr<const CLogDirectory> m_directory;
    int m_fd = -1;
};
