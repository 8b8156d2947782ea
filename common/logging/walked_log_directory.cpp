#include "common/civil_time.h"
#include "common/logging/walked_log_directory.h"

#include <fcntl.h>
#include <log4cplus/helpers/loglog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/directory_listing.h"
#include "common/directory_walk.h"
#include "common/file_owner.h"
#include "common/logging/log_file_lines.h"
#include "common/printable_name.h"
#include "common/random_name.h"
#include "common/remove_tree.h"
#include "common/same_file.h"
#include "common/system_text.h"
#include "common/wall_clock.h"

namespace {

const int kBesideLetters = 8;
const char kBesideMark = '~';

// Where name's extension begins (its last dot, not a leading one), or its end.
size_t ExtensionAt(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name.size() : dot;
}

// The local day when lies in, as a number that differs from one day to the next.
long DayOf(std::time_t when)
{
    struct tm local = {};
    civil::LocalFields(when, &local);  // a clock's or a file's time always breaks down
    return (local.tm_year + 1900L) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Opens the entry at name in directory, which info describes, for appending
// without following a link or acting on a FIFO or device: -1 with *problem
// when it cannot be opened or is no longer what info says.
int OpenDescribed(int directory, const std::string& name, const struct stat& info, std::string* problem)
{
    const int fd =
        openat(directory, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || fstat(fd, &opened) != 0 || !SameFile(opened, info)) {
        *problem = fd < 0 ? ErrnoText(errno) : "файл заменён, пока его открывали";
        if (fd >= 0) close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

// Makes name a new empty file of the kit user's alone: its descriptor, or -1
// (errno saying why).
int MakeFile(int directory, const std::string& name)
{
    const int fd =
        openat(directory, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The umask may have taken bits away, never added them: 0600 is exact.
    if (fd >= 0) fchmod(fd, 0600);
    return fd;
}

// Renames from to to in directory unless something is at to: 0, or -1 with
// errno (EEXIST when to is taken).
int RenameNoReplace(int directory, const std::string& from, const std::string& to)
{
    if (renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    // A file system without it: a second link fails as well where to is,
    // and from's inode stays linked at to.
    if (linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return -1;
    unlinkat(directory, from.c_str(), 0);
    return 0;
}

// Why the entry info describes is not taken as a log file of the kit's.
std::string WhyNotUsed(const struct stat& info)
{
    std::string problem;
    if (IsOwnRegularFile(info, &problem)) problem = "принадлежит другому пользователю (" + OwnerAndMode(info) + ")";
    return problem;
}

}  // namespace

std::string BesideName(const std::string& name)
{
    const size_t extension = ExtensionAt(name);
    return RandomName(name.substr(0, extension) + kBesideMark, kBesideLetters, name.substr(extension));
}

bool IsBesideName(const std::string& found, const std::string& name)
{
    const size_t extension = ExtensionAt(name);
    const std::string stem = name.substr(0, extension) + kBesideMark;
    const std::string tail = name.substr(extension);
    if (found.size() != stem.size() + kBesideLetters + tail.size() || found.compare(0, stem.size(), stem) != 0 ||
        found.compare(found.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = stem.size(); i < stem.size() + kBesideLetters; ++i)
        if (found[i] < 'a' || found[i] > 'z') return false;
    return true;
}

namespace {

// How often a name whose entry vanishes between the try to make it and
// the look at it is tried, before a file beside it is taken.
const int kTriesAtAVanishingName = 16;

// OpenFile's failure for an entry at the name that was not taken.
int InTheWay()
{
    errno = EEXIST;
    return -1;
}

}  // namespace

CWalkedLogDirectory::~CWalkedLogDirectory()
{
    if (m_fd >= 0) close(m_fd);
}

bool CWalkedLogDirectory::Open(const std::string& path, mode_t madeMode, std::string* problem)
{
    std::string why;
    const int fd = MakeOwnDirectory(path, madeMode, &why, true);
    if (fd < 0) {
        *problem = "директория " + why;
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        *problem = "директория " + PrintableName(path) + " недоступна (" + ErrnoText(errno) + ")";
        close(fd);
        return false;
    }
    // Elsewhere another user could swap a file of the kit's for their own.
    if ((info.st_mode & S_ISVTX) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *problem = "директория " + PrintableName(path) +
                   " открыта для записи другим пользователям без бита sticky, а файлы " + "журнала создаются в ней (" +
                   OwnerAndMode(info) + ")";
        close(fd);
        return false;
    }
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
    m_path = path.empty() || path.back() == '/' ? path : path + "/";
    m_asidesLeft = true;
    BeginRepairs();
    return true;
}

std::string CWalkedLogDirectory::PathOf(const std::string& name) const
{
    return PrintableName(m_path + name);
}

void CWalkedLogDirectory::BeginRepairs()
{
    m_repairsUntil = RemovalBound();
}

int CWalkedLogDirectory::OpenFile(const std::string& name, EntryName kind, bool truncate, std::string* problem) const
{
    FinishRemovals();
    int fd = -1;
    struct stat info;
    for (int attempt = 1;; ++attempt) {
        fd = MakeFile(m_fd, name);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            *problem = ErrnoText(errno);
            return -1;
        }
        // The entry is looked at before it is opened (a FIFO or a device
        // would act on the opening itself) and, opened, checked to be the
        // same.
        if (Describe(name, &info)) break;
        if (errno != ENOENT) {
            *problem = ErrnoText(errno);
            return -1;
        }
        // Gone since it stopped the making (another user's entry made and
        // removed over and over): the name is tried again, a few times.
        if (attempt == kTriesAtAVanishingName) {
            *problem =
                "запись на этом имени исчезала при каждой из " + std::to_string(attempt) + " попыток его открыть";
            return InTheWay();
        }
    }
    switch (ActionFor(kind, ClassifyEntry(info))) {
        case EntryAction::Use:
            fd = OpenDescribed(m_fd, name, info, problem);
            break;
        case EntryAction::ReplaceWithPrivateCopy: {
            // Not made as the kit makes its files: another user may hold a
            // descriptor opened before, which no mode change revokes. Renamed
            // whole, never copied: whoever still writes it keeps writing
            // into it, and a file of any size costs nothing.
            std::string aside;
            const int old = OpenDescribed(m_fd, name, info, problem);
            if (old < 0) return InTheWay();
            const bool setAside = RenameBeside(name, name, &aside);
            const int failure = errno;
            if (setAside) fchmod(old, 0600);
            close(old);
            if (!setAside) {
                *problem = "доступен группе или остальным (" + OwnerAndMode(info) + "), а отложить его не удалось (" +
                           ErrnoText(failure) + ")";
                return InTheWay();
            }
            SayAboutLogFile(log4cplus::WARN_LOG_LEVEL,
                            "Файл журнала " + PathOf(name) + " был доступен группе или остальным (" +
                                OwnerAndMode(info) + "): его строки остались в " + PathOf(aside) +
                                " (теперь 0600), а строки пишутся в новый файл, доступный только владельцу");
            fd = MakeFile(m_fd, name);
            if (fd < 0) *problem = ErrnoText(errno);
            break;
        }
        default:
            *problem = WhyNotUsed(info);
            return InTheWay();
    }
    if (fd < 0) return InTheWay();
    if (truncate && ftruncate(fd, 0) != 0) {
        *problem = ErrnoText(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int CWalkedLogDirectory::OpenBeside(const std::string& name, std::string* made, std::string* problem) const
{
    // The user's own file beside name, written today: reused.
    std::vector<ListedEntry> entries;
    std::string why;
    ListDirectory(m_fd, ListingBound{m_repairsUntil, kNamesLookedAt}, &entries, &why);
    const long today = DayOf(wall_clock::NowSeconds());
    for (const ListedEntry& entry : entries) {
        struct stat info;
        if (!IsBesideName(entry.name, name) || !Describe(entry.name, &info) || info.st_uid != geteuid() ||
            ActionFor(EntryName::LogFile, ClassifyEntry(info)) != EntryAction::Use || DayOf(info.st_mtime) != today)
            continue;
        const int fd = OpenDescribed(m_fd, entry.name, info, &why);
        if (fd < 0) continue;
        *made = entry.name;
        return fd;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        *made = BesideName(name);
        const int fd = made->empty() ? -1 : MakeFile(m_fd, *made);
        if (fd >= 0) return fd;
        why = made->empty() ? "нет случайных чисел" : ErrnoText(errno);
    }
    *problem += "; файл рядом с ним не создан (" + why + ")";
    return -1;
}

bool CWalkedLogDirectory::RemoveOwnBeside(const std::string& name, std::string* problem) const
{
    std::vector<ListedEntry> entries;
    if (ListDirectory(m_fd, ListingBound{m_repairsUntil, kNamesLookedAt}, &entries, problem) == Listing::Failed)
        return false;
    for (const ListedEntry& entry : entries) {
        struct stat info;
        if (IsBesideName(entry.name, name) && Describe(entry.name, &info) && info.st_uid == geteuid() &&
            ClassifyEntry(info) == EntryFound::Own && !Remove(entry.name, problem))
            return false;
    }
    return true;
}

bool CWalkedLogDirectory::IsOwnFile(const std::string& name) const
{
    struct stat info;
    std::string problem;
    // Root's files are another's here unless root runs: a register user's
    // clean-up takes nothing an administrator left.
    return Describe(name, &info) && IsOwnRegularFile(info, &problem, false);
}

bool CWalkedLogDirectory::Exists(const std::string& name) const
{
    struct stat info;
    return Describe(name, &info);
}

bool CWalkedLogDirectory::Describe(const std::string& name, struct stat* info) const
{
    return fstatat(m_fd, name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CWalkedLogDirectory::Remove(const std::string& name, std::string* problem) const
{
    struct stat info;
    if (fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    std::string why;
    if (S_ISDIR(info.st_mode)) {
        const TreeRemoval removal = RemoveDirectoryTree(m_fd, name, info, m_repairsUntil, &why);
        if (removal == TreeRemoval::SetAside) {
            m_asidesLeft = true;
            SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, "Директория " + PathOf(name) + " (" + OwnerAndMode(info) +
                                                           ") убрана с имени файла журнала: " + why);
        }
        if (removal != TreeRemoval::Stays) return true;
    } else if (unlinkat(m_fd, name.c_str(), 0) == 0 || errno == ENOENT) {
        return true;
    } else {
        why = ErrnoText(errno);
    }
    *problem = PathOf(name) + " не удалось удалить (" + OwnerAndMode(info) + ", " + why + ")";
    return false;
}

void CWalkedLogDirectory::FinishRemovals() const
{
    // Past the repairs' time nothing is looked at: the next start or
    // rollover goes on.
    if (!m_asidesLeft || std::chrono::steady_clock::now() >= m_repairsUntil) return;
    std::string left;
    if (RemoveSetAside(m_fd, m_repairsUntil, &left)) {
        m_asidesLeft = false;
        m_saidLeft.clear();
        return;
    }
    const std::string line =
        "В директории журналов " + PrintableName(m_path) + " не удалено то, что убрано с имён файлов журнала: " + left;
    if (line == m_saidLeft) return;
    m_saidLeft = line;
    SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, line);
}

bool CWalkedLogDirectory::RenameBeside(const std::string& from, const std::string& to, std::string* renamedTo) const
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string beside = BesideName(to);
        if (beside.empty()) return false;
        // Never over anything: the name is random, but another user may
        // still have made it.
        if (RenameNoReplace(m_fd, from, beside) == 0) {
            *renamedTo = beside;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool CWalkedLogDirectory::Rename(const std::string& from, const std::string& to, std::string* renamedTo,
                                 std::string* problem) const
{
    // Never over anything at to: a file of the kit's there holds lines, and
    // so may another user's.
    if (RenameNoReplace(m_fd, from, to) == 0) {
        *renamedTo = to;
        return true;
    }
    if (errno == EEXIST && RenameBeside(from, to, renamedTo)) return true;
    *problem = PathOf(from) + " не удалось переименовать в " + PathOf(to) + " (" + ErrnoText(errno) + ")";
    return false;
}
