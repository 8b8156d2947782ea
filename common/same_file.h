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
