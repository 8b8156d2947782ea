// Files dated as a machine's are at another time (past 2038, say): every
// regular file below a directory gets that modification and access time.
// The entries' types come from the listing: Debian's 32-bit libstdc++
// cannot stat a file dated past 2038, which is also why the guard dates
// them now again before the temporary directory is removed through it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

namespace test_support {

inline bool DateFile(const std::string& path, const struct timespec& when)
{
    const struct timespec times[2] = {when, when};
    return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// False when one of them could not be dated.
inline bool DateFiles(const std::string& directory, const struct timespec& when)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error))
        if (entry.is_regular_file() && !DateFile(entry.path().string(), when)) return false;
    return !error;
}

// The files below directory dated when while this lives (more may be dated
// meanwhile); all dated now when it ends.
class CDatedFiles
{
public:
    CDatedFiles(const std::string& directory, std::time_t when)
        : m_directory(directory), m_dated(DateFiles(directory, {when, 0}))
    {
    }
    ~CDatedFiles() { DateFiles(m_directory, {0, UTIME_NOW}); }
    CDatedFiles(const CDatedFiles&) = delete;
    CDatedFiles& operator=(const CDatedFiles&) = delete;

    bool Dated() const { return m_dated; }

private:
    std::string m_directory;
    bool m_dated;
};

}  // namespace test_support
