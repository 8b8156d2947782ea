#include "log_collection.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "common/config_file.h"
#include "common/date_time_text.h"
#include "common/directory_walk.h"
#include "common/file_owner.h"
#include "common/type_conv.h"
#include "console.h"
#include "zip_archive.h"

namespace fs = boost::filesystem;

namespace {

// text as a regular expression matching exactly itself.
std::string EscapeRegex(const std::string& text)
{
    static const std::string special = "\\^$.|?*+()[]{}";
    std::string escaped;
    for (char c : text) {
        if (special.find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void PrintSkipped(const std::string& path, const std::string& why)
{
    PrintLine("Skipped file : " + path + " (" + why + ")");
}

fs::filesystem_error DirectoryError(const std::string& path, int error)
{
    return fs::filesystem_error("boost::filesystem::directory_iterator::construct", fs::path(path),
                                boost::system::error_code(error, boost::system::system_category()));
}

// The directory open on fd, with its owner; fd is closed on failure.
std::shared_ptr<const CLogDirectory> OpenedDirectory(int fd, const std::string& path)
{
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        throw DirectoryError(path, error);
    }
    return std::make_shared<const CLogDirectory>(fd, info.st_uid);
}

// A descriptor closed when it goes.
struct CDescriptor
{
    int fd;
    ~CDescriptor()
    {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

CLogDirectory::~CLogDirectory()
{
    close(fd);
}

void ArchiveLogs()
{
    PrintLine("Archiving logs:");
    const int period = StringToInt(AskWithDefault("Enter period (by default 30 days) : ", "30"));
    const std::string partner = AskWithDefault("Enter PartnerID filter (by default .*) : ", ".*");
    const std::string location = AskWithDefault("Enter Location filter (by default .*) : ", ".*");
    const std::string terminal = AskWithDefault("Enter Terminal filter (by default .*) : ", ".*");
    std::vector<CLogFile> files;
    FindLogFiles("qor", period, partner, location, terminal, files);
    PackLogFiles(files, "logs-" + LocalDateTime14Now() + ".zip");
}

std::string AskWithDefault(const std::string& prompt, const std::string& defaultValue)
{
    std::cout << prompt << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer.empty() ? defaultValue : answer;
}

void FindLogFiles(const std::string& profile, int period, const std::string& partner, const std::string& location,
                  const std::string& terminal, std::vector<CLogFile>& files)
{
    std::string directory;
    GetVarLibDirectory(profile.c_str(), directory);
    if (!directory.empty() && directory.back() == '/') directory.pop_back();
    const std::string literal = EscapeRegex(directory);
    const boost::regex filter(literal + "/" + partner + "/" + location + "/" + terminal + "/log/.*|" + literal +
                              "/log/.*");
    // In 64 bits, then held within time_t, which is 32 bits on i686: a period
    // of more than 24855 days reaches past 1970.
    const long long cutoff = static_cast<long long>(std::time(nullptr)) - static_cast<long long>(period) * 86400;
    const long long earliest = std::numeric_limits<std::time_t>::min();
    const long long latest = std::numeric_limits<std::time_t>::max();
    std::string problem;
    const int fd = OpenOwnDirectory(directory, &problem);
    if (fd < 0) throw std::runtime_error("Failed on open profile directory : " + problem);
    const std::string path = fs::absolute(directory).string();
    ScanLogDirectory(OpenedDirectory(fd, path), path,
                     static_cast<std::time_t>(std::min(std::max(cutoff, earliest), latest)), filter, files);
}

void ScanLogDirectory(const std::shared_ptr<const CLogDirectory>& directory, const std::string& path,
                      std::time_t cutoff, const boost::regex& filter, std::vector<CLogFile>& files)
{
    const int listed = dup(directory->fd);
    DIR* const entries = listed < 0 ? nullptr : fdopendir(listed);
    if (entries == nullptr) {
        const int error = errno;
        if (listed >= 0) close(listed);
        throw DirectoryError(path, error);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(entries, closedir);
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = (fs::path(path) / name).string();
        struct stat info;
        // Gone since it was listed: nothing to take.
        if (fstatat(directory->fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            const int fd = openat(directory->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                // Swapped for a link or a file since: walked no more than a
                // link found in its place.
                if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) continue;
                throw DirectoryError(child, errno);
            }
            ScanLogDirectory(OpenedDirectory(fd, child), child, cutoff, filter, files);
        } else if (boost::regex_match(child, filter) && info.st_mtime > cutoff) {
            std::string why;
            if (IsRegularFileOf(info, directory->owner, &why))
                files.push_back(CLogFile{directory, name, child});
            else
                PrintSkipped(child, why);
        }
    }
}

std::string CommonDirectory(const std::vector<CLogFile>& files)
{
    if (files.empty()) return std::string();
    fs::path common = fs::path(files.front().path).parent_path();
    for (size_t i = 1; i < files.size(); ++i) {
        const fs::path parent = fs::path(files[i].path).parent_path();
        fs::path shared;
        for (auto a = common.begin(), b = parent.begin(); a != common.end() && b != parent.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = shared;
    }
    return common.string();
}

void PackLogFiles(const std::vector<CLogFile>& files, const std::string& name)
{
    cslib::CZipArchive archive(name, CommonDirectory(files));
    for (const CLogFile& file : files) {
        // The file may have changed since it was listed; what is packed is
        // what was opened, and checked as opened.
        const CDescriptor input{
            openat(file.directory->fd, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat info;
        std::string why;
        if (input.fd < 0 || fstat(input.fd, &info) != 0)
            PrintSkipped(file.path, std::strerror(errno));
        else if (!IsRegularFileOf(info, file.directory->owner, &why))
            PrintSkipped(file.path, why);
        else
            archive.AddFile(input.fd, file.path);
    }
}
