// A log file made ready as the kit's file appenders take theirs, for the
// tests of the walk and of the files it makes.
#pragma once

#include <unistd.h>

#include <string>

#include "common/logging/file_appenders.h"
#include "common/logging/walked_log_directory.h"
#include "common/path_utils.h"

// Walks to path's directory (made 0755 when missing, or 0700 inside a
// directory only its owner may enter) and opens the file there as
// an appender does: made 0600 when missing, otherwise the kit's own. False,
// with *problem saying why, when either is refused.
inline bool PrepareLogFile(const std::string& path, std::string* problem)
{
    CWalkedLogDirectory directory;
    if (!directory.Open(DirectoryOf(path), kLogDirectoryMode, problem)) return false;
    const int fd = directory.OpenFile(GetFileName(path.c_str()), EntryName::LogFile, false, problem);
    if (fd < 0) return false;
    close(fd);
    return true;
}
