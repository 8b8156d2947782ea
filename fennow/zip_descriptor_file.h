// Minizip's file functions over a descriptor opened by the caller, so that
// an archive in a directory open to everyone is reached without its path
// being looked up again (and without following a link planted there).
#pragma once

#include "ioapi.h"

struct DescriptorFile
{
    int fd;
    bool sync;  // flushed to the disk when minizip closes it
};

// Minizip's stdio functions, except that opening duplicates file->fd (read
// and write when minizip writes, else read only). file must outlive the
// archive handle.
zlib_filefunc64_def DescriptorFunctions(DescriptorFile* file);
