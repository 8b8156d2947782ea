// Whether two looks at the file system saw one file: an entry looked at by
// name and the descriptor opened on it, or a directory before and after a
// walk. A name may be given to another file meanwhile; the device and the
// inode are the file's own.
#pragma once

#include <sys/stat.h>

// Whether a and b (from stat, lstat or fstat) describe one file.
inline bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One version of a file's contents, as far as a look at it tells: the file,
// its size and its modification and change times. A file rewritten in place
// or another put at its name shows another version (to the times' grain: a
// rewrite within the same tick of a coarse clock may not).
struct FileVersion
{
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
};

inline FileVersion VersionOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

inline bool operator==(const FileVersion& a, const FileVersion& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
}
