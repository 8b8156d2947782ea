/*
 * Makes uniquely named directories for tests and reads files, modes and listings back for their
 * checks. The object owns its directory from mkdtemp to the destructor, which must let
 * KeepLogFiles see the logs before it removes the tree.
 */
#include "TempDir.h"

#include "KeptLogs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

CTempDir::CTempDir() : CTempDir(std::filesystem::temp_directory_path().string()) {}

CTempDir::CTempDir(const std::string& parent)
{
    std::string pattern = (std::filesystem::path(parent) / "qor_test_XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_slashed = m_path + "/";
}

CTempDir::~CTempDir()
{
    KeepLogFiles(m_path);
    // With an error code remove_all does not throw on a file system error, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string CTempDir::Write(const std::string& name, const std::string& text) const
{
    const std::string path = *this / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string CTempDir::Read(const std::string& name) const
{
    return ReadFile(*this / name);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits beside the nine
    // permission bits.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::string> Names(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return {"<unreadable>"};
    while (const struct dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test_support
