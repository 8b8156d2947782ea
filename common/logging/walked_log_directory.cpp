#include "common/logging/walked_log_directory.h"

#include <fcntl.h>
#include <log4cplus/helpers/loglog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/directory_walk.h"
#include "common/file_owner.h"
#include "common/linux/Random.h"
#include "common/logging/log_file_lines.h"
#include "common/printable_name.h"
#include "common/remove_tree.h"
#include "common/same_file.h"
#include "common/system_text.h"

namespace {

// Appends what the file open on from holds to the file open on to.
bool CopyAll(int from, int to)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            done += written;
        }
    }
}

// Copies the file at name in directory, which info describes, into a new
// file made beside it with O_EXCL, the kit user's alone, renamed over name:
// its content stays, and a descriptor another user opened before reads
// nothing written from now on. The new file's descriptor (write-only,
// appending), or -1 with *problem saying why (name then unchanged).
int CopyToPrivateFile(int directory, const std::string& name, const struct stat& info, std::string* problem)
{
    const int from = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    if (from < 0 || fstat(from, &opened) != 0 || !SameFile(opened, info)) {
        *problem = from < 0 ? ErrnoText(errno) : "файл заменён, пока его открывали";
        if (from >= 0) close(from);
        return -1;
    }
    // A name no one can take in advance: in a shared directory another user
    // could otherwise make it first.
    std::string copy;
    int fd = -1;
    CRandom random;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        unsigned char letters[8];
        if (random.GetLowercase(letters, sizeof letters) != 0) break;
        copy = name + ".copy-" + std::string(reinterpret_cast<char*>(letters), sizeof letters);
        fd = openat(directory, copy.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    const bool copied = fd >= 0 && fchmod(fd, 0600) == 0 && CopyAll(from, fd) &&
                        renameat(directory, copy.c_str(), directory, name.c_str()) == 0;
    const int failure = errno;
    close(from);
    if (copied) return fd;
    *problem = "доступен группе или остальным (" + OwnerAndMode(info) + "), а копию сделать не удалось (" +
               ErrnoText(failure) + ")";
    if (fd >= 0) {
        close(fd);
        unlinkat(directory, copy.c_str(), 0);
    }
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
    return true;
}

std::string CWalkedLogDirectory::PathOf(const std::string& name) const
{
    return PrintableName(m_path + name);
}

int CWalkedLogDirectory::OpenFile(const std::string& name, bool truncate, std::string* problem) const
{
    FinishRemovals();
    int fd = openat(m_fd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // The umask may have taken bits away, never added them: 0600 is exact.
        fchmod(fd, 0600);
        return fd;
    }
    if (errno != EEXIST) {
        *problem = ErrnoText(errno);
        return -1;
    }
    // The entry is checked before it is opened (a FIFO or a device would
    // act on the opening itself) and, opened, again.
    struct stat info;
    if (fstatat(m_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        *problem = ErrnoText(errno);
        return -1;
    }
    if (!IsOwnRegularFile(info, problem)) return -1;
    fd = openat(m_fd, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &info) != 0) {
        *problem = ErrnoText(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    if (!IsOwnRegularFile(info, problem)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_APPEND);
    // Not made as the kit makes its files: another user may hold a
    // descriptor opened before, which no mode change revokes, so no line of
    // the kit's goes in; a copy of the kit user's alone takes its name.
    if ((info.st_mode & 077) != 0) {
        close(fd);
        fd = CopyToPrivateFile(m_fd, name, info, problem);
        if (fd < 0) return -1;
        const std::string line = "Файл журнала " + PathOf(name) + " был доступен группе или остальным (" +
                                 OwnerAndMode(info) + "): он заменён копией, доступной только владельцу (0600)";
        SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, line);
    }
    if (truncate && ftruncate(fd, 0) != 0) {
        *problem = ErrnoText(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int CWalkedLogDirectory::OpenToRead(const std::string& name, std::string* problem) const
{
    // Checked before it is opened, as OpenFile does, and again once open.
    struct stat info;
    int fd = -1;
    if (!Describe(name, &info)) {
        *problem = ErrnoText(errno);
    } else if (IsOwnRegularFile(info, problem)) {
        fd = openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || fstat(fd, &info) != 0)
            *problem = ErrnoText(errno);
        else if (IsOwnRegularFile(info, problem))
            return fd;
    }
    if (fd >= 0) close(fd);
    *problem = PathOf(name) + " не удалось открыть для чтения (" + *problem + ")";
    return -1;
}

bool CWalkedLogDirectory::IsOwnFile(const std::string& name) const
{
    struct stat info;
    std::string problem;
    return Describe(name, &info) && IsOwnRegularFile(info, &problem);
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
        const TreeRemoval removal = RemoveDirectoryTree(m_fd, name, info, RemovalsUntil(), &why);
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

RemovalDeadline CWalkedLogDirectory::RemovalsUntil() const
{
    if (m_removalsUntil == RemovalDeadline()) m_removalsUntil = RemovalBound();
    return m_removalsUntil;
}

void CWalkedLogDirectory::FinishRemovals() const
{
    std::string left;
    if (m_asidesLeft && !RemoveSetAside(m_fd, RemovalsUntil(), &left))
        SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, "В директории журналов " + PrintableName(m_path) +
                                                       " не удалено то, что убрано с имён файлов журнала: " + left);
    else
        m_asidesLeft = false;
    m_removalsUntil = RemovalDeadline();
}

bool CWalkedLogDirectory::Rename(const std::string& from, const std::string& to, std::string* problem) const
{
    if (Exists(to) && !IsOwnFile(to) && !Remove(to, problem)) return false;
    // Never over a file of the kit's: its lines would be lost.
    if (renameat2(m_fd, from.c_str(), m_fd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system without it: a second link fails as well where to is.
    if (errno == EINVAL && linkat(m_fd, from.c_str(), m_fd, to.c_str(), 0) == 0) {
        unlinkat(m_fd, from.c_str(), 0);
        return true;
    }
    *problem = PathOf(from) + " не удалось переименовать в " + PathOf(to) + " (" + ErrnoText(errno) + ")";
    return false;
}
