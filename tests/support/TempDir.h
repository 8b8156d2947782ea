// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes; its log files and archives are kept
// first (KeptLogs.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

class CTempDir
{
public:
    // Throws std::runtime_error when the directory cannot be made.
    CTempDir();
    // Below parent instead: for a directory with no directory above it that
    // every user may write, as the system's temporary directory is.
    explicit CTempDir(const std::string& parent);
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // The directory, without a trailing '/'.
    const std::string& Path() const { return m_path; }
    // The directory with a trailing '/', for code that appends file names.
    const std::string& PathWithSlash() const { return m_slashed; }
    // A name inside the directory.
    std::string operator/(const std::string& name) const { return m_slashed + name; }

    // Writes text as file name (creating or replacing it); its full path.
    std::string Write(const std::string& name, const std::string& text) const;
    // The content of file name, or "<missing>" when it cannot be read.
    std::string Read(const std::string& name) const;

private:
    std::string m_path;
    std::string m_slashed;
};

// The whole content of a file, or "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);

// The permission bits of the entry at path itself (a link's own), 0 when
// there is none.
mode_t ModeOf(const std::string& path);

// The names in directory but "." and "..", sorted; {"<unreadable>"} when it
// cannot be read.
std::vector<std::string> Names(const std::string& directory);

}  // namespace test_support
