#include "file_finder.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <log4cplus/logger.h>

#include "common/directory_listing.h"
#include "common/kit_entry.h"
#include "common/kit_entry_walk.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/wall_clock.h"
#include "log_levels.h"
#include "log_message.h"

namespace {

const char* const kDefaultMask = "*.*";
const size_t kMaxPath = 4095;

// The directory's names read when the cursor is made (its own listing:
// nothing is shared between cursors), then gone through. A log directory
// holds a few files a day and its archives (a few hundred); past this many
// names (at most a few megabytes: a name is at most 255 bytes) the rest
// are not read, with a line, so that no directory makes a search hold more.
class CFindStatus final : public IFindStatus
{
public:
    // held: a descriptor of directory that the caller holds, looked in
    // rather than opened by its path again; -1 opens directory.
    CFindStatus(const std::string& directory, const std::string& mask, int held)
        : m_modifyTime(0, 0, 0, 0, 0, 0, 0), m_directory(directory), m_mask(mask)
    {
        // A listing of its own (a descriptor's own offset), of the very
        // directory held, or walked to from "/".
        std::string problem;
        KitEntry own;
        m_fd = held < 0                                                ? OpenOwnDirectory(directory, &problem)
               : ReadKitEntry(held, ".", O_RDONLY | O_DIRECTORY, &own) ? own.Release()
                                                                       : -1;
        if (m_fd < 0) throw std::runtime_error("Error on open directory");
        // The bound counts "." and ".." too.
        const ListingBound bound{std::chrono::steady_clock::time_point::max(), kNamesFound + 2};
        const Listing listing = ListDirectory(m_fd, bound, &m_names, &problem);
        if (listing == Listing::Failed) {
            close(m_fd);
            throw std::runtime_error("error on readdir ");
        }
        if (listing == Listing::Cut)
            ulmarsh::CLogMessage(log4cplus::Logger::getRoot(), ulmarsh::LOG_WAR, __FILE__, __LINE__)
                .Write(
                    "В каталоге %s больше %u имён: просмотрены только первые %u, остальные не ищутся, пока их "
                    "столько",
                    PrintableName(directory).c_str(), static_cast<unsigned>(kNamesFound),
                    static_cast<unsigned>(kNamesFound));
        // The listing leaves the dots out; a search that asks for them
        // still meets them, first, as a directory stream gives them.
        m_names.insert(m_names.begin(), {ListedEntry{".", true}, ListedEntry{"..", true}});
    }
    ~CFindStatus() { close(m_fd); }
    CFindStatus(const CFindStatus&) = delete;
    CFindStatus& operator=(const CFindStatus&) = delete;

    bool IsEnd() override { return m_end; }

    bool IsDirectory() override
    {
        struct stat info;
        return Stat(info) && S_ISDIR(info.st_mode);
    }

    bool IsDots() override { return IsDirectory() && (m_name == "." || m_name == ".."); }

    const char* GetName() override { return m_name.c_str(); }

    const ulmarsh::CDateTime* GetModifyTime() override
    {
        struct stat info;
        if (Stat(info)) m_modifyTime = ulmarsh::CDateTime(info.st_mtime, 0);
        return &m_modifyTime;
    }

    // Whether the current entry was last modified before seconds after the
    // epoch; false when it cannot be examined, for no age can be judged.
    bool ModifiedBefore(std::int64_t seconds) const
    {
        struct stat info;
        return Stat(info) && static_cast<std::int64_t>(info.st_mtime) < seconds;
    }

    void Next()
    {
        const log4cplus::Logger root = log4cplus::Logger::getRoot();
        for (; m_next < m_names.size(); ++m_next) {
            const std::string& name = m_names[m_next].name;
            if (root.isEnabledFor(ulmarsh::LOG_DBG))
                ulmarsh::CLogMessage(root, ulmarsh::LOG_DBG, __FILE__, __LINE__)
                    .Write("retCode : %d name: %s", 0, PrintableName(name).c_str());
            if (fnmatch(m_mask.c_str(), name.c_str(), 0) == 0) {
                m_name = m_names[m_next++].name;
                return;
            }
        }
        m_end = true;
        m_name.clear();
    }

private:
    // In the directory listed, its links followed.
    bool Stat(struct stat& info) const { return !m_name.empty() && fstatat(m_fd, m_name.c_str(), &info, 0) == 0; }

    ulmarsh::CDateTime m_modifyTime;
    int m_fd = -1;
    std::string m_directory;
    std::string m_mask;
    std::vector<ListedEntry> m_names;
    size_t m_next = 0;
    std::string m_name;
    bool m_end = false;
};

// The direct subdirectories of directory whose names contain a dot.
void ListSubdirectories(const std::string& directory, std::vector<std::string>& out)
{
    const std::string pattern = JoinPath(directory, kDefaultMask);
    if (pattern.empty()) throw std::runtime_error("path too long");
    IFindStatus* status = FindFirst(pattern.c_str());
    try {
        for (; !status->IsEnd(); FindNext(status)) {
            if (status->IsDirectory() && !status->IsDots()) out.push_back(status->GetName());
        }
    } catch (...) {
        FindClose(status);
        throw;
    }
    FindClose(status);
}

// Relative to directory: the deeper subdirectories of each direct one first,
// then the direct ones.
void ListSubdirectoriesRecursive(const std::string& directory, std::vector<std::string>& out)
{
    std::vector<std::string> direct;
    ListSubdirectories(directory, direct);
    for (const std::string& name : direct) {
        const std::string path = JoinPath(directory, name);
        if (path.empty()) throw std::runtime_error("path too long");
        std::vector<std::string> below;
        ListSubdirectoriesRecursive(path, below);
        if (!PrefixPaths(name, below)) throw std::runtime_error("path too long");
        out.insert(out.end(), below.begin(), below.end());
    }
    out.insert(out.end(), direct.begin(), direct.end());
}

// Hands the reason to the caller that asked for it; returns -1.
int Fail(const char* reason, std::string* errorText)
{
    if (errorText != nullptr) *errorText = reason;
    return -1;
}

}  // namespace

namespace {

// FindFirst, in the directory open on held when it is not -1.
CFindStatus* FindFirstIn(const char* path, int held)
{
    const std::string text(path);
    const std::string::size_type slash = text.rfind('/');
    const std::string directory = slash == std::string::npos ? text : text.substr(0, slash);
    const std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    CFindStatus* status = new CFindStatus(directory, mask, held);
    try {
        status->Next();
    } catch (...) {
        delete status;
        throw;
    }
    return status;
}

}  // namespace

IFindStatus* FindFirst(const char* path)
{
    return FindFirstIn(path, -1);
}

void FindNext(IFindStatus* status)
{
    static_cast<CFindStatus*>(status)->Next();
}

void FindClose(IFindStatus* status)
{
    delete static_cast<CFindStatus*>(status);
}

std::string JoinPath(const std::string& directory, const std::string& name)
{
    // AppendPath adds at most one '/'.
    if (directory.size() + 1 + name.size() > kMaxPath || std::memchr(directory.data(), 0, directory.size()))
        return std::string();
    char buffer[kMaxPath + 2];
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    AppendPath(buffer, name.c_str());
    return buffer;
}

bool PrefixPaths(const std::string& prefix, std::vector<std::string>& names)
{
    for (std::string& name : names) {
        std::string joined = JoinPath(prefix, name);
        if (joined.empty()) return false;
        name.swap(joined);
    }
    return true;
}

CFileFinder::CFileFinder()
    : m_findFiles(true),
      m_findDirectories(true),
      m_findDots(false),
      m_recursive(false),
      m_minAgeMs(0),
      m_masks(1, kDefaultMask)
{
}

void CFileFinder::AddMask(const std::string& mask)
{
    if (m_masks.size() == 1 && m_masks.front() == kDefaultMask) m_masks.clear();
    m_masks.push_back(mask);
}

void CFileFinder::ResetMasks()
{
    m_masks.assign(1, kDefaultMask);
}

bool CFileFinder::Accepts(IFindStatus* status) const
{
    if (status->IsDirectory()) {
        if (status->IsDots() && !m_findDots) return false;
        if (!m_findDirectories) return false;
    } else if (!m_findFiles) {
        return false;
    }
    return !m_filter || m_filter(status);
}

std::int64_t CFileFinder::SearchBound() const
{
    if (m_minAgeMs <= 0) return m_modifiedBefore;
    // Older than the age by the clock's milliseconds, in the whole seconds
    // modification times are read in: before the limit rounded up (a
    // negative one is rounded up by the division already).
    const wall_clock::Reading now = wall_clock::Now();
    const std::int64_t limitMs = now.seconds * 1000 + now.microseconds / 1000 - m_minAgeMs;
    return std::min(m_modifiedBefore, limitMs / 1000 + (limitMs % 1000 > 0 ? 1 : 0));
}

int CFileFinder::FindInDirectory(const std::string& directory, int held, const std::string& mask, std::int64_t before,
                                 std::vector<std::string>& out, std::string* errorText) const
{
    CFindStatus* status = nullptr;
    int result = 0;
    try {
        const std::string pattern = JoinPath(directory, mask);
        if (pattern.empty()) throw std::runtime_error("path too long");
        for (status = FindFirstIn(pattern.c_str(), held); !status->IsEnd(); status->Next()) {
            if (Accepts(status) && (before == kAnyTime || status->ModifiedBefore(before)))
                out.push_back(status->GetName());
        }
    } catch (const std::exception& e) {
        result = Fail(e.what(), errorText);
    }
    FindClose(status);
    return result;
}

int CFileFinder::Find(std::vector<std::string>& out, std::string* errorText) const
{
    std::vector<std::string> subdirectories;
    if (m_recursive) {
        try {
            ListSubdirectoriesRecursive(m_directory, subdirectories);
        } catch (const std::exception& e) {
            return Fail(e.what(), errorText);
        }
    }
    // One bound for every entry: a clock read again for each could put
    // entries of the same second on either side of it.
    const std::int64_t before = SearchBound();
    for (const std::string& mask : m_masks) {
        if (FindInDirectory(m_directory, m_held, mask, before, out, errorText) != 0) return -1;
        for (const std::string& subdirectory : subdirectories) {
            // Subdirectory paths were joined once already, so they fit.
            std::vector<std::string> found;
            if (FindInDirectory(JoinPath(m_directory, subdirectory), -1, mask, before, found, errorText) != 0)
                return -1;
            if (!PrefixPaths(subdirectory, found)) return Fail("path too long", errorText);
            out.insert(out.end(), found.begin(), found.end());
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return 0;
}
