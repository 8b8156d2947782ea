#include "common/directory_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/file_owner.h"

namespace {

const int kNoMaking = -1;

// The components of path below "/", relative ones below the working
// directory, with "." and ".." resolved. False when the working directory
// is not known.
bool Components(const std::string& path, std::vector<std::string>* out)
{
    std::string full = path;
    if (path.empty() || path[0] != '/') {
        std::vector<char> buffer(4096);
        if (getcwd(buffer.data(), buffer.size()) == nullptr) return false;
        full = std::string(buffer.data()) + "/" + path;
    }
    size_t start = 0;
    while (start <= full.size()) {
        size_t slash = full.find('/', start);
        if (slash == std::string::npos) slash = full.size();
        const std::string part = full.substr(start, slash - start);
        if (part == "..") {
            if (!out->empty()) out->pop_back();
        } else if (!part.empty() && part != ".") {
            out->push_back(part);
        }
        start = slash + 1;
    }
    return true;
}

// Why name under the directory open on parent could not be opened as a
// directory.
std::string WhyNotOpened(int parent, const std::string& name, int error)
{
    struct stat info;
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) return "символическая ссылка (" + OwnerAndMode(info) + ")";
        if (!S_ISDIR(info.st_mode)) return "не директория (" + OwnerAndMode(info) + ")";
    }
    return std::string("недоступна (") + std::strerror(error) + ")";
}

// A directory just made is ours and readable, and its mode is set on its
// descriptor; others are only walked through (search permission is enough).
int OpenComponent(int parent, const std::string& name, bool made)
{
    return openat(parent, name.c_str(), (made ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int Walk(const std::string& path, int mode, std::string* problem)
{
    std::vector<std::string> components;
    if (!Components(path, &components)) {
        *problem = path + " недоступна (" + std::strerror(errno) + ")";
        return -1;
    }
    std::string walked = "/";
    int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        *problem = walked + " недоступна (" + std::strerror(errno) + ")";
        if (fd >= 0) close(fd);
        return -1;
    }
    // Whether a directory walked so far is open to every user to write.
    bool shared = (info.st_mode & S_IWOTH) != 0;
    for (size_t i = 0; i <= components.size(); ++i) {
        const bool last = i == components.size();
        // Another user's directory below a shared one, or at the end, is
        // theirs to change: nothing is made or opened inside it.
        if ((shared || last) && !IsOwnUserOrRoot(info.st_uid)) {
            *problem = walked + " принадлежит другому пользователю (" + OwnerAndMode(info) + ")";
            close(fd);
            return -1;
        }
        if (last) break;
        const std::string& name = components[i];
        const std::string next = walked + (walked == "/" ? "" : "/") + name;
        bool made = false;
        int child = OpenComponent(fd, name, false);
        if (child < 0 && errno == ENOENT && mode != kNoMaking) {
            made = mkdirat(fd, name.c_str(), static_cast<mode_t>(mode) & 0777) == 0;
            if (!made && errno != EEXIST) {
                *problem = next + " не удалось создать (" + std::strerror(errno) + ")";
                close(fd);
                return -1;
            }
            child = OpenComponent(fd, name, made);
        }
        if (child < 0) {
            *problem = next + " " + WhyNotOpened(fd, name, errno);
            close(fd);
            return -1;
        }
        close(fd);
        fd = child;
        if (made) fchmod(fd, static_cast<mode_t>(mode));
        if (fstat(fd, &info) != 0) {
            *problem = next + " недоступна (" + std::strerror(errno) + ")";
            close(fd);
            return -1;
        }
        if ((info.st_mode & S_IWOTH) != 0) shared = true;
        walked = next;
    }
    // The caller reads, locks and syncs what it was walked to.
    const int directory = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) *problem = walked + " недоступна (" + std::strerror(errno) + ")";
    close(fd);
    return directory;
}

}  // namespace

int OpenOwnDirectory(const std::string& path, std::string* problem)
{
    return Walk(path, kNoMaking, problem);
}

int MakeOwnDirectory(const std::string& path, mode_t mode, std::string* problem)
{
    return Walk(path, static_cast<int>(mode & 07777), problem);
}
