/*
 * Cuts, searches and joins '/'-separated paths, some in the caller's buffer, and makes chains of
 * directories. MakeProfileRoot finds the parent with DirectoryOf and passes first it, then the
 * path itself, to MakeDirectories, which closes the descriptor it gets from MakeOwnDirectory.
 */
#include "common/path_utils.h"

#include <unistd.h>

#include <cstring>

#include "common/kit_entry_walk.h"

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
    // For "/" or "a/" the terminator lands where it already was, so the result is 0 and a loop
    // that keeps cutting can end.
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
        // "a/" and "/b" would give two slashes, so path's own is dropped first. An empty name
        // counts as having no slash: "a" becomes "a/".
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
    // A relative path's first component is not made on its own: it must exist.
    const size_t slash = path.find('/');
    const bool deeper = slash != std::string::npos && path.find_first_not_of('/', slash) != std::string::npos;
    // For "a/b" this needs "a" to exist; "/a/b" has its slash at 0 and skips the test, and a bare
    // "a" is not deeper, so it may be made.
    if (deeper && slash > 0 && access(path.substr(0, slash).c_str(), F_OK) != 0) return -1;
    std::string problem;
    const int fd = MakeOwnDirectory(path, mode, &problem);
    if (fd < 0) return -1;
    close(fd);
    return 0;
}

int MakeProfileRoot(const std::string& path)
{
    // Trailing slashes are cut first, or DirectoryOf would take "/x/y/" to lie in "/x/y" rather
    // than "/x". A path of slashes alone is passed on whole and gives "/".
    const size_t end = path.find_last_not_of('/');
    const std::string above = DirectoryOf(end == std::string::npos ? path : path.substr(0, end + 1));
    if (MakeDirectories(above, 0755) != 0) return -1;
    return MakeDirectories(path, 0755);
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
