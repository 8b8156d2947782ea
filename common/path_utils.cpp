#include "common/path_utils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The mode whatever the umask, set on the directory just made: the parent may
// be shared, and a link planted there in the meantime is not followed.
void SetDirectoryMode(const std::string& directory, mode_t mode)
{
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) return;
    fchmod(fd, mode);
    close(fd);
}
}  // namespace

int StripLastPathComponent(char* path)
{
    char* slash = std::strrchr(path, '/');
    if (!slash) return 0;
    const size_t before = std::strlen(path);
    // Close to the start the '/' is the root (or "./", "../") and stays.
    if (slash - path >= 3)
        *slash = '\0';
    else
        slash[1] = '\0';
    return std::strlen(path) < before ? 1 : 0;
}

const char* FindExtension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    return dot ? dot : path + std::strlen(path);
}

const char* GetFileName(const char* path)
{
    const size_t length = std::strlen(path);
    for (size_t i = length; i-- > 0;) {
        if (path[i] == '/' && i + 1 < length) return path + i + 1;
    }
    return path;
}

int AppendPath(char* path, const char* name)
{
    const size_t length = std::strlen(path);
    if (length > 0) {
        const bool pathSlash = path[length - 1] == '/';
        const bool nameSlash = name[0] == '/';
        if (pathSlash && nameSlash)
            path[length - 1] = '\0';
        else if (!pathSlash && !nameSlash)
            std::strcat(path, "/");
    }
    std::strcat(path, name);
    return 1;
}

int MakeDirectories(const std::string& path, mode_t mode)
{
    size_t slash = path.find('/');
    for (;;) {
        const size_t next = slash == std::string::npos ? std::string::npos : path.find('/', slash + 1);
        const std::string prefix = path.substr(0, next);
        if (mkdir(prefix.c_str(), mode & 0777) == 0) {
            SetDirectoryMode(prefix, mode);
        } else {
            if (errno != EEXIST) return -1;
            // Something is there already; only a directory lets the walk go on.
            struct stat info;
            if (stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return -1;
        }
        if (next == std::string::npos) return 0;
        slash = next;
    }
}
