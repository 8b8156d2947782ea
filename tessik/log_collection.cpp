#include "log_collection.h"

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
#include "common/directory_listing.h"
#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/kit_entry_walk.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/system_text.h"
#include "common/type_conv.h"
#include "common/wall_clock.h"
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

// Of the entries of one directory left out, the first few are named in a
// line each and the rest counted in one line: another user's directory of
// thousands of links prints a few lines, not megabytes.
const size_t kSkipsNamed = 3;

// The line that counts what directory left out past those named.
void PrintMoreSkipped(const std::string& directory, size_t skipped)
{
    if (skipped > kSkipsNamed)
        PrintLine("Skipped files : " + std::to_string(skipped - kSkipsNamed) + " more in " + PrintableName(directory));
}

// The path of the entry name in directory.
std::string PathIn(const CLogDirectory& directory, const std::string& name)
{
    return LogDirectoryPath(directory) + "/" + name;
}

// No path a program can name is longer than PATH_MAX: a directory whose path
// leaves no room for a name within it is not walked into, and so the walk's
// depth, and the length of an entry's name, are bounded.
const size_t kLongestDirectoryPath = PATH_MAX - NAME_MAX - 2;

// The depth of a terminal's log directory below the profile directory:
// PartnerID / Location / Terminal / "log".
const size_t kTerminalLogDepth = 4;

// What the repair set aside is root's to look at and remove, and nothing in
// it is the kit's to walk or pack: the shared "log" an older kit left
// ("log.older-<yyyymmddhhmmss>" in the profile directory: no partner's
// directory is named so), and what other users had in a terminal, beside it
// ("<terminal>.older-<yyyymmddhhmmss>": no terminal is named so).
const char kOlderLogPrefix[] = "log.older-";

// The depth of a location's directory, where the terminals' stand.
const size_t kLocationDepth = 2;

bool IsRepairsAside(const CLogDirectory& parent, const std::string& name)
{
    if (parent.depth == 0) return name.compare(0, sizeof kOlderLogPrefix - 1, kOlderLogPrefix) == 0;
    return parent.depth == kLocationDepth && IsRepairsAsideName(name);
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

// An entry of a directory, with its status as listed (a link's own).
struct CEntry
{
    std::string name;
    struct stat info;
};

// The most names read of one directory: a log directory holds a few
// hundred, and one another user fills holds as many as they make. Past
// them a line says the rest were left out; each directory walked holds its
// list until its walk ends, so the walk holds at most this many names a
// level.
const size_t kNamesListed = 16384;

// The entries of directory, open on fd, in the order the file
// system lists them (the first kNamesListed). False, with *problem, when it
// cannot be reached again or read.
bool ListEntries(int fd, const CLogDirectory& directory, std::vector<CEntry>* entries, std::string* problem)
{
    if (fd < 0) return false;
    // The tool's own, run by an administrator over the trees it names: no
    // bound in time, only in names.
    std::vector<ListedEntry> listed;
    // The bound counts "." and ".." too.
    const ListingBound bound{std::chrono::steady_clock::time_point::max(), kNamesListed + 2};
    const Listing listing = ListDirectory(fd, bound, &listed, problem);
    if (listing == Listing::Failed) return false;
    if (listing == Listing::Cut)
        PrintLine("Skipped files : all past the first " + std::to_string(kNamesListed) + " names in " +
                  PrintableName(LogDirectoryPath(directory)));
    for (const ListedEntry& entry : listed) {
        struct stat info;
        // Gone since it was listed: nothing to take.
        if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            entries->push_back(CEntry{entry.name, info});
    }
    return true;
}

// Walks the tree below top as FindLogFiles says: each directory listed and
// closed, then its entries taken in the order listed, a directory walked
// through as it is met.
class CLogScan
{
public:
    CLogScan(std::int64_t cutoff, const boost::regex& filter, std::vector<CLogFile>& files)
        : m_cutoff(cutoff), m_filter(filter), m_files(files)
    {
    }

    // Walks the directory at path (the profile's, absolute); false, with
    // *problem, when the kit's walk does not open it.
    bool Run(const std::string& path, std::string* problem)
    {
        const int fd = OpenOwnDirectory(path, problem);
        const auto top = fd < 0 ? nullptr : m_cursor.HoldAnchor(nullptr, "", path, fd, problem);
        if (!top) return false;
        std::string why;
        if (!Enter(top, false, &why)) PrintSkipped(path, why);
        while (!m_frames.empty()) {
            CFrame& frame = m_frames.back();
            if (frame.next == frame.entries.size()) {
                PrintMoreSkipped(LogDirectoryPath(*frame.directory), frame.skipped);
                m_frames.pop_back();
                continue;
            }
            // A copy: taking it may enter a directory, and move the frames.
            const CEntry entry = frame.entries[frame.next++];
            Take(m_frames.size() - 1, entry);
        }
        return true;
    }

private:
    // A directory entered, with its entries, and the next of them to take.
    struct CFrame
    {
        std::shared_ptr<const CLogDirectory> directory;
        bool inLog;  // in a log directory the filter takes, or below one
        std::vector<CEntry> entries;
        size_t next;
        size_t skipped;  // entries left out
    };

    // Lists directory, to be walked next; false, with *problem, when it
    // cannot be reached or listed.
    bool Enter(const std::shared_ptr<const CLogDirectory>& directory, bool inLog, std::string* problem)
    {
        CFrame frame{directory, inLog, {}, 0, 0};
        if (!ListEntries(m_cursor.Reach(directory, problem), *directory, &frame.entries, problem)) return false;
        m_frames.push_back(std::move(frame));
        return true;
    }

    // Leaves the entry name of the directory of frame out, with a line
    // while few of that directory's have been named.
    void Skip(size_t frame, const std::string& name, const std::string& why)
    {
        CFrame& at = m_frames[frame];
        if (++at.skipped <= kSkipsNamed) PrintSkipped(PathIn(*at.directory, name), why);
    }

    // The entry of the directory of frame. Outside the log directories the
    // filter takes only what may lead to one matters: they lie no deeper
    // than a terminal's, so nothing deeper is walked, and no file there is
    // taken. Below one, every directory is walked and every file looked at.
    void Take(size_t frame, const CEntry& entry)
    {
        const std::shared_ptr<const CLogDirectory> parent = m_frames[frame].directory;
        const bool file = !S_ISDIR(entry.info.st_mode) && !S_ISLNK(entry.info.st_mode);
        bool inLog = m_frames[frame].inLog;
        if (!inLog) {
            if (file || IsRepairsAside(*parent, entry.name)) return;
            inLog = IsLogDirectory(frame, entry.name);
            if (!inLog && parent->depth + 1 >= kTerminalLogDepth) return;
        }
        if (file) {
            TakeFile(frame, entry.name, entry.info, parent->info.st_uid, false);
            return;
        }
        if (parent->pathLength + 1 + entry.name.size() > kLongestDirectoryPath) {
            Skip(frame, entry.name, "путь длиннее " + std::to_string(kLongestDirectoryPath) + " байт");
            return;
        }
        std::string problem;
        if (S_ISDIR(entry.info.st_mode)) {
            if (!Enter(MakeLogDirectory(parent, entry.name, "", entry.info), inLog, &problem))
                Skip(frame, entry.name, problem);
            return;
        }
        if (!WalkFollowsLink(entry.info, parent->info)) {
            Skip(frame, entry.name, "символическая ссылка (" + OwnerAndMode(entry.info) + ")");
            return;
        }
        const std::string path = PathIn(*parent, entry.name);
        std::string fileName;
        const int fd = OpenOwnEntryDirectory(path, &fileName, &problem);
        if (fd < 0) {
            Skip(frame, entry.name, problem);
        } else if (fileName.empty()) {
            const auto target = m_cursor.HoldAnchor(parent, entry.name, path, fd, &problem);
            if (!target)
                Skip(frame, entry.name, problem);
            else if (const CLogDirectory* above = Above(*target))
                Skip(frame, entry.name, "петля: ведёт в " + PrintableName(LogDirectoryPath(*above)));
            else if (!Enter(target, inLog, &problem))
                Skip(frame, entry.name, problem);
        } else {
            // A file the link leads to, taken under the link's own name when
            // in a log directory.
            const CDescriptor directory{fd};
            struct stat info, owner;
            if (!inLog) return;
            if (fstatat(fd, fileName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || fstat(fd, &owner) != 0)
                Skip(frame, entry.name, ErrnoText(errno));
            else
                TakeFile(frame, entry.name, info, owner.st_uid, true);
        }
    }

    // Whether the entry name of the directory of frame, a directory or a
    // link, is a log directory the filter takes: named "log", no deeper than
    // a terminal's, and its path followed by "/" matching. So the filter
    // meets a few texts no longer than the profile's path and three names,
    // whatever lies below.
    bool IsLogDirectory(size_t frame, const std::string& name)
    {
        const CLogDirectory& parent = *m_frames[frame].directory;
        if (name != "log" || parent.depth + 1 > kTerminalLogDepth) return false;
        try {
            return boost::regex_match(PathIn(parent, name) + "/", m_filter);
        } catch (const std::runtime_error& error) {
            // Filters the regular expression library gives up on.
            Skip(frame, name, error.what());
            return false;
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

    // The file name in the directory of frame (the name of a link to it
    // when linked), of status info in a directory that owner owns, goes to
    // the list when it changed after the cut-off and is one its directory's
    // owner could have read.
    void TakeFile(size_t frame, const std::string& name, const struct stat& info, uid_t owner, bool linked)
    {
        if (info.st_mtime <= m_cutoff) return;
        std::string why;
        if (!IsDirectoryOwnersRegularFile(info, owner, &why)) {
            Skip(frame, name, why);
            return;
        }
        const std::shared_ptr<const CLogDirectory>& directory = m_frames[frame].directory;
        const std::string path = PathIn(*directory, name);
        m_files.push_back(linked ? CLogFile{nullptr, "", path} : CLogFile{directory, name, path});
    }

    const std::int64_t m_cutoff;
    const boost::regex& m_filter;
    std::vector<CLogFile>& m_files;
    CLogDirectoryCursor m_cursor;
    std::vector<CFrame> m_frames;
};

// The files left out while packing, in a row of one directory: the first
// few named, the rest counted in one line.
class CPackSkips
{
public:
    void Skip(const CLogFile& file, const std::string& why)
    {
        const std::string directory = DirectoryOf(file.path);
        if (directory != m_directory) {
            End();
            m_directory = directory;
        }
        if (++m_skipped <= kSkipsNamed) PrintSkipped(file.path, why);
    }

    // The line counting the directory's files past those named.
    void End()
    {
        PrintMoreSkipped(m_directory, m_skipped);
        m_skipped = 0;
    }

private:
    std::string m_directory;
    size_t m_skipped = 0;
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
    // Before the questions and the walk: a directory the archive cannot be
    // made in ends the collection at once.
    if (faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0)
        throw std::runtime_error("Cannot write the archive in " + PrintableName(cslib::CZipArchive::AbsolutePath("")) +
                                 " (" + ErrnoText(errno) + ")");
    const int period = StringToInt(AskWithDefault("Enter period (by default 30 days) : ", "30"));
    const std::string partner = AskWithDefault("Enter PartnerID filter (by default .*) : ", ".*");
    const std::string location = AskWithDefault("Enter Location filter (by default .*) : ", ".*");
    const std::string terminal = AskWithDefault("Enter Terminal filter (by default .*) : ", ".*");
    std::vector<CLogFile> files;
    FindLogFiles("qor", period, partner, location, terminal, files);
    const std::string name = "logs-" + LocalDateTime14Now() + ".zip";
    const int packed = PackLogFiles(files, name);
    PrintLine("Logs archived: " + PrintableName(cslib::CZipArchive::AbsolutePath(name)) + " (" +
              std::to_string(packed) + " files)");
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
    std::string refusal;
    // Where the profile's VAR would lead is what its refused file says:
    // nothing of it is taken.
    if (GetVarLibDirectory(profile.c_str(), directory, &refusal) != 0) {
        std::cerr << refusal << std::endl;
        return;
    }
    if (!directory.empty() && directory.back() == '/') directory.pop_back();
    FindLogFilesIn(directory, period, partner, location, terminal, files);
}

void FindLogFilesIn(const std::string& directory, int period, const std::string& partner, const std::string& location,
                    const std::string& terminal, std::vector<CLogFile>& files)
{
    const std::string top = cslib::CZipArchive::AbsolutePath(directory);
    const std::string literal = EscapeRegex(top);
    const boost::regex filter(literal + "/" + partner + "/" + location + "/" + terminal + "/log/.*|" + literal +
                              "/log/.*");
    const std::int64_t cutoff = wall_clock::NowSeconds() - static_cast<std::int64_t>(period) * 86400;
    std::string problem;
    CLogScan scan(cutoff, filter, files);
    if (!scan.Run(top, &problem)) throw std::runtime_error("Failed on open profile directory : " + problem);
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
    if (!IsDirectoryOwnersRegularFile(info, owner, why)) return false;
    // The tool user's own is packed as it is, holes and all.
    std::string another;
    if (IsOwnRegularFile(info, &another) || firstHole >= info.st_size) return true;
    *why = "разреженный файл: первая дыра на байте " + std::to_string(static_cast<long long>(firstHole)) + " из " +
           std::to_string(static_cast<long long>(info.st_size)) + " (" + OwnerAndMode(info) + ")";
    return false;
}

int PackLogFiles(const std::vector<CLogFile>& files, const std::string& name)
{
    cslib::CZipArchive archive(name, CommonDirectory(files));
    int packed = 0;
    CLogDirectoryCursor cursor;
    CPackSkips skips;
    for (const CLogFile& file : files) {
        // The file may have changed since it was listed, or be gone: what is
        // packed is what was opened, and checked as opened.
        std::string why;
        std::string fileName = file.name;
        const CDescriptor linked{file.directory ? -1 : OpenOwnEntryDirectory(file.path, &fileName, &why)};
        const int directory = file.directory ? cursor.Reach(file.directory, &why) : linked.fd;
        if (directory < 0 || fileName.empty()) {
            skips.Skip(file, why.empty() ? "не файл" : why);
            continue;
        }
        struct stat owner;
        KitEntry input;
        if (!ReadKitEntry(directory, fileName, O_RDONLY, &input) || fstat(directory, &owner) != 0)
            skips.Skip(file, ErrnoText(errno));
        else if (!IsPackable(input.st, input.fd >= 0 ? FirstHole(input.fd, input.st) : input.st.st_size, owner.st_uid,
                             &why))
            skips.Skip(file, why);
        else {
            archive.AddFile(input.fd, file.path);
            ++packed;
        }
    }
    skips.End();
    return packed;
}
