#include "log_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/directory_walk.h"
#include "common/system_text.h"

CLogDirectoryCursor::~CLogDirectoryCursor()
{
    Hold(nullptr, -1);
}

void CLogDirectoryCursor::Hold(const std::shared_ptr<const CLogDirectory>& directory, int fd)
{
    if (m_fd >= 0) close(m_fd);
    m_directory = directory;
    m_fd = fd;
}

std::shared_ptr<const CLogDirectory> CLogDirectoryCursor::ReachAnchor(
    const std::shared_ptr<const CLogDirectory>& parent, const std::string& name, const std::string& path,
    std::string* problem)
{
    const int fd = OpenOwnDirectory(path, problem);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        *problem = ErrnoText(errno);
        close(fd);
        return nullptr;
    }
    Hold(std::make_shared<const CLogDirectory>(CLogDirectory{parent, name, path, true, info}), fd);
    return m_directory;
}

int CLogDirectoryCursor::Reach(const std::shared_ptr<const CLogDirectory>& directory, std::string* problem)
{
    if (directory == m_directory) return m_fd;
    // The directories below the one held, or else below the anchor, down to
    // this one.
    std::vector<const CLogDirectory*> below;
    const CLogDirectory* start = directory.get();
    while (start != m_directory.get() && !start->anchor) {
        below.push_back(start);
        start = start->parent.get();
    }
    int fd = -1;
    if (start == m_directory.get())
        std::swap(fd, m_fd);
    else
        fd = OpenOwnDirectory(start->path, problem);
    Hold(nullptr, -1);
    for (auto next = below.rbegin(); fd >= 0 && next != below.rend(); ++next) {
        const int child = openat(fd, (*next)->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) *problem = ErrnoText(errno);
        close(fd);
        fd = child;
    }
    if (fd < 0) return -1;
    // Whatever was renamed on the way, it is that very directory or none.
    struct stat info;
    if (fstat(fd, &info) != 0)
        *problem = ErrnoText(errno);
    else if (info.st_dev != directory->info.st_dev || info.st_ino != directory->info.st_ino)
        *problem = "уже не та директория, что при обходе";
    else {
        Hold(directory, fd);
        return fd;
    }
    close(fd);
    return -1;
}
