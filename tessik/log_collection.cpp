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
#include "common/printable_name.h"
#include "common/system_text.h"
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
    PrintLine("Skipped file : " + PrintableName(path) + " (" + why + ")");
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

// An entry of a directory, with its status as listed (a link's own).
struct CEntry
{
    std::string name;
    struct stat info;
};

// The entries of directory, in the order the file system lists them. False,
// with *problem, when it cannot be reached again or read.
bool ListDirectory(int fd, std::vector<CEntry>* entries, std::string* problem)
{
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
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) entries->push_back(CEntry{name, info});
    }
    if (errno == 0) return true;
    *problem = ErrnoText(errno);
    return false;
}

// Walks the tree below top as FindLogFiles says: each directory listed and
// closed, then its entries taken in the order listed, a directory walked
// through as it is met.
class CLogScan
{
public:
    CLogScan(std::time_t cutoff, const boost::regex& filter, std::vector<CLogFile>& files)
        : m_cutoff(cutoff), m_filter(filter), m_files(files)
    {
    }

    // Walks the directory at path (the profile's); false, with *problem,
    // when the kit's walk does not open it.
    bool Run(const std::string& path, std::string* problem)
    {
        const int fd = OpenOwnDirectory(path, problem);
        const auto top = fd < 0 ? nullptr : m_cursor.HoldAnchor(nullptr, "", path, fd, problem);
        if (!top) return false;
        Enter(top);
        while (!m_frames.empty()) {
            CFrame& frame = m_frames.back();
            if (frame.next == frame.entries.size()) {
                m_frames.pop_back();
                continue;
            }
            const std::shared_ptr<const CLogDirectory> parent = frame.directory;
            const CEntry entry = frame.entries[frame.next++];
            Take(parent, entry);
        }
        return true;
    }

private:
    // A directory entered, with its entries, and the next of them to take.
    struct CFrame
    {
        std::shared_ptr<const CLogDirectory> directory;
        std::vector<CEntry> entries;
        size_t next;
    };

    void Enter(const std::shared_ptr<const CLogDirectory>& directory)
    {
        CFrame frame{directory, {}, 0};
        std::string problem;
        const int fd = m_cursor.Reach(directory, &problem);
        if (ListDirectory(fd, &frame.entries, &problem))
            m_frames.push_back(std::move(frame));
        else
            PrintSkipped(directory->path, problem);
    }

    void Take(const std::shared_ptr<const CLogDirectory>& parent, const CEntry& entry)
    {
        const std::string path = parent->path + "/" + entry.name;
        if (!S_ISDIR(entry.info.st_mode) && !S_ISLNK(entry.info.st_mode)) {
            TakeFile(CLogFile{parent, entry.name, path}, entry.info, parent->info.st_uid);
            return;
        }
        if (path.size() > kLongestDirectoryPath) {
            PrintSkipped(path, "путь длиннее " + std::to_string(kLongestDirectoryPath) + " байт");
            return;
        }
        if (S_ISDIR(entry.info.st_mode)) {
            Enter(MakeLogDirectory(parent, entry.name, path, false, entry.info));
            return;
        }
        std::string problem;
        if (!WalkFollowsLink(entry.info, parent->info)) {
            PrintSkipped(path, "символическая ссылка (" + OwnerAndMode(entry.info) + ")");
            return;
        }
        std::string fileName;
        const int fd = OpenOwnEntryDirectory(path, &fileName, &problem);
        if (fd < 0) {
            PrintSkipped(path, problem);
        } else if (fileName.empty()) {
            const auto target = m_cursor.HoldAnchor(parent, entry.name, path, fd, &problem);
            if (!target)
                PrintSkipped(path, problem);
            else if (const CLogDirectory* above = Above(*target))
                PrintSkipped(path, "петля: ведёт в " + PrintableName(above->path));
            else
                Enter(target);
        } else {
            // A file the link leads to, taken under the link's own name.
            const CDescriptor directory{fd};
            struct stat info, owner;
            if (fstatat(fd, fileName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || fstat(fd, &owner) != 0)
                PrintSkipped(path, ErrnoText(errno));
            else
                TakeFile(CLogFile{nullptr, "", path}, info, owner.st_uid);
        }
    }

    // A directory above target that target is, which the walk would go
    // round into as many times as links are followed.
    static const CLogDirectory* Above(const CLogDirectory& target)
    {
        for (const CLogDirectory* above = target.parent.get(); above != nullptr; above = above->parent.get())
            if (above->info.st_dev == target.info.st_dev && above->info.st_ino == target.info.st_ino) return above;
        return nullptr;
    }

    // file, of status info in a directory that owner owns, goes to the list
    // when it matches the filter and changed after the cut-off, and is one
    // its directory's owner could have read.
    void TakeFile(CLogFile file, const struct stat& info, uid_t owner)
    {
        if (info.st_mtime <= m_cutoff || !Matches(file.path)) return;
        std::string why;
        if (IsRegularFileOf(info, owner, &why))
            m_files.push_back(std::move(file));
        else
            PrintSkipped(file.path, why);
    }

    // Whether path matches the filter. The regular expression library gives
    // up on a path of a thousand elements and more, which any user can
    // make below their own directory: that path is named in a line, and
    // the walk goes on.
    bool Matches(const std::string& path) const
    {
        try {
            return boost::regex_match(path, m_filter);
        } catch (const std::runtime_error& error) {
            PrintSkipped(path, error.what());
            return false;
        }
    }

    const std::time_t m_cutoff;
    const boost::regex& m_filter;
    std::vector<CLogFile>& m_files;
    CLogDirectoryCursor m_cursor;
    std::vector<CFrame> m_frames;
};

// Where the first hole of the regular file open on fd, of status info,
// begins: its length when it has none. Its offset is left at its start.
// What cannot be told counts as a hole at the start.
off_t FirstHole(int fd, const struct stat& info)
{
    if (info.st_size == 0) return 0;
    const off_t hole = lseek(fd, 0, SEEK_HOLE);
    return hole >= 0 && lseek(fd, 0, SEEK_SET) == 0 ? hole : 0;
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
    FindLogFilesIn(directory, period, partner, location, terminal, files);
}

void FindLogFilesIn(const std::string& directory, int period, const std::string& partner, const std::string& location,
                    const std::string& terminal, std::vector<CLogFile>& files)
{
    const std::string literal = EscapeRegex(directory);
    const boost::regex filter(literal + "/" + partner + "/" + location + "/" + terminal + "/log/.*|" + literal +
                              "/log/.*");
    // In 64 bits, then held within time_t, which is 32 bits on i686: a period
    // of more than 24855 days reaches past 1970.
    const long long cutoff = static_cast<long long>(std::time(nullptr)) - static_cast<long long>(period) * 86400;
    const long long earliest = std::numeric_limits<std::time_t>::min();
    const long long latest = std::numeric_limits<std::time_t>::max();
    std::string problem;
    CLogScan scan(static_cast<std::time_t>(std::min(std::max(cutoff, earliest), latest)), filter, files);
    if (!scan.Run(fs::absolute(directory).string(), &problem))
        throw std::runtime_error("Failed on open profile directory : " + problem);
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

bool IsPackable(const struct stat& info, off_t firstHole, uid_t owner, std::string* why)
{
    if (!IsRegularFileOf(info, owner, why)) return false;
    if (info.st_uid == geteuid() || firstHole >= info.st_size) return true;
    *why = "разреженный файл: первая дыра на байте " + std::to_string(static_cast<long long>(firstHole)) + " из " +
           std::to_string(static_cast<long long>(info.st_size)) + " (" + OwnerAndMode(info) + ")";
    return false;
}

void PackLogFiles(const std::vector<CLogFile>& files, const std::string& name)
{
    cslib::CZipArchive archive(name, CommonDirectory(files));
    CLogDirectoryCursor cursor;
    for (const CLogFile& file : files) {
        // The file may have changed since it was listed, or be gone: what is
        // packed is what was opened, and checked as opened.
        std::string why;
        std::string fileName = file.name;
        const CDescriptor linked{file.directory ? -1 : OpenOwnEntryDirectory(file.path, &fileName, &why)};
        const int directory = file.directory ? cursor.Reach(file.directory, &why) : linked.fd;
        if (directory < 0 || fileName.empty()) {
            PrintSkipped(file.path, why.empty() ? "не файл" : why);
            continue;
        }
        struct stat owner;
        const CDescriptor input{openat(directory, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat info;
        if (input.fd < 0 || fstat(input.fd, &info) != 0 || fstat(directory, &owner) != 0)
            PrintSkipped(file.path, ErrnoText(errno));
        else if (!IsPackable(info, S_ISREG(info.st_mode) ? FirstHole(input.fd, info) : info.st_size, owner.st_uid,
                             &why))
            PrintSkipped(file.path, why);
        else
            archive.AddFile(input.fd, file.path);
    }
}
