#include "log_collection.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/config_file.h"
#include "common/date_time_text.h"
#include "common/directory_walk.h"
#include "common/file_owner.h"
#include "common/type_conv.h"
#include "common/system_text.h"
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

// No path a program can name is longer than PATH_MAX: a directory whose path
// leaves no room for a name within it is not walked into, and so the walk's
// depth, and the length of an entry's name, are bounded.
const size_t kLongestDirectoryPath = PATH_MAX - NAME_MAX - 2;

// A descriptor closed when it goes.
struct CDescriptor
{
    int fd;
    ~CDescriptor()
    {
        if (fd >= 0) close(fd);
    }
};

// An entry to walk on into: a directory, or a link that may lead to one.
struct CEntry
{
    std::string name;
    struct stat info;
};

// Whether the file of status info, in a directory that owner owns, is one to
// pack: a regular file with one link of owner's or of the tool's user, and,
// unless it is the tool user's, as long on disk as its length: another
// user's file of holes would keep the tool reading zeros for hours.
bool IsPackable(const struct stat& info, uid_t owner, std::string* why)
{
    if (!IsRegularFileOf(info, owner, why)) return false;
    if (info.st_uid == geteuid() || info.st_blocks >= info.st_size / 512) return true;
    *why = "разреженный файл: на диске " + std::to_string(static_cast<long long>(info.st_blocks) * 512) + " байт из " +
           std::to_string(static_cast<long long>(info.st_size)) + " (" + OwnerAndMode(info) + ")";
    return false;
}

// Lists directory: its files that match the filter and changed after cutoff
// go to files (or are named in a line when they are not to pack), its
// directories and links to entries. False, with *problem, when it cannot be
// reached again or read.
bool ListDirectory(CLogDirectoryCursor& cursor, const std::shared_ptr<const CLogDirectory>& directory,
                   std::time_t cutoff, const boost::regex& filter, std::vector<CLogFile>& files,
                   std::vector<CEntry>* entries, std::string* problem)
{
    const int fd = cursor.Reach(directory, problem);
    const int listed = fd < 0 ? -1 : openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const names = listed < 0 ? nullptr : fdopendir(listed);
    if (names == nullptr) {
        if (fd >= 0) *problem = ErrnoText(errno);
        if (listed >= 0) close(listed);
        return false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(names, closedir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(names);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        // Gone since it was listed: nothing to take.
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) {
            entries->push_back(CEntry{name, info});
            continue;
        }
        const std::string path = directory->path + "/" + name;
        if (!boost::regex_match(path, filter) || info.st_mtime <= cutoff) continue;
        std::string why;
        if (IsPackable(info, directory->info.st_uid, &why))
            files.push_back(CLogFile{directory, name, path});
        else
            PrintSkipped(path, why);
    }
    if (errno == 0) return true;
    *problem = ErrnoText(errno);
    return false;
}

// The directory that the link in parent, at path, leads to, when the kit's
// walk follows it there; not a directory above it again, which would lead
// round as many times as links are followed.
std::shared_ptr<const CLogDirectory> FollowLink(CLogDirectoryCursor& cursor,
                                                const std::shared_ptr<const CLogDirectory>& parent, const CEntry& link,
                                                const std::string& path, std::string* problem)
{
    if (!WalkFollowsLink(link.info, parent->info)) {
        *problem = "символическая ссылка (" + OwnerAndMode(link.info) + ")";
        return nullptr;
    }
    const auto target = cursor.ReachAnchor(parent, link.name, path, problem);
    for (const CLogDirectory* above = parent.get(); target && above != nullptr; above = above->parent.get()) {
        if (above->info.st_dev == target->info.st_dev && above->info.st_ino == target->info.st_ino) {
            *problem = "петля: ведёт в " + above->path;
            return nullptr;
        }
    }
    return target;
}

// Walks the tree below top as FindLogFiles says, entering each directory as
// it is met.
void ScanLogDirectory(CLogDirectoryCursor& cursor, const std::shared_ptr<const CLogDirectory>& top, std::time_t cutoff,
                      const boost::regex& filter, std::vector<CLogFile>& files)
{
    // The directories entered, from top down, each with the entries still to
    // walk into.
    struct CFrame
    {
        std::shared_ptr<const CLogDirectory> directory;
        std::vector<CEntry> entries;
        size_t next;
    };
    std::vector<CFrame> frames;
    const auto enter = [&](const std::shared_ptr<const CLogDirectory>& directory) {
        CFrame frame{directory, {}, 0};
        std::string problem;
        if (ListDirectory(cursor, directory, cutoff, filter, files, &frame.entries, &problem))
            frames.push_back(std::move(frame));
        else
            PrintSkipped(directory->path, problem);
    };
    enter(top);
    while (!frames.empty()) {
        CFrame& frame = frames.back();
        if (frame.next == frame.entries.size()) {
            frames.pop_back();
            continue;
        }
        const std::shared_ptr<const CLogDirectory> parent = frame.directory;
        const CEntry entry = frame.entries[frame.next++];
        const std::string path = parent->path + "/" + entry.name;
        std::string problem;
        std::shared_ptr<const CLogDirectory> child;
        if (path.size() > kLongestDirectoryPath)
            problem = "путь длиннее " + std::to_string(kLongestDirectoryPath) + " байт";
        else if (S_ISDIR(entry.info.st_mode))
            child = std::make_shared<const CLogDirectory>(CLogDirectory{parent, entry.name, path, false, entry.info});
        else
            child = FollowLink(cursor, parent, entry, path, &problem);
        if (child)
            enter(child);
        else
            PrintSkipped(path, problem);
    }
}

}  // namespace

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
    CLogDirectoryCursor cursor;
    const auto top = cursor.ReachAnchor(nullptr, "", fs::absolute(directory).string(), &problem);
    if (!top) throw std::runtime_error("Failed on open profile directory : " + problem);
    ScanLogDirectory(cursor, top, static_cast<std::time_t>(std::min(std::max(cutoff, earliest), latest)), filter,
                     files);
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
    CLogDirectoryCursor cursor;
    for (const CLogFile& file : files) {
        std::string why;
        const int directory = cursor.Reach(file.directory, &why);
        if (directory < 0) {
            PrintSkipped(file.path, why);
            continue;
        }
        // The file may have changed since it was listed, or be gone: what is
        // packed is what was opened, and checked as opened.
        const CDescriptor input{openat(directory, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat info;
        if (input.fd < 0 || fstat(input.fd, &info) != 0)
            PrintSkipped(file.path, ErrnoText(errno));
        else if (!IsPackable(info, file.directory->info.st_uid, &why))
            PrintSkipped(file.path, why);
        else
            archive.AddFile(input.fd, file.path);
    }
}
