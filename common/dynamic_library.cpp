#include "common/dynamic_library.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>

#include "common/path_utils.h"
#include "common/system_text.h"

namespace {
// The directory of the file that holds address, or empty text.
std::string DirectoryOfAddress(const void* address)
{
    char buffer[4096] = {};
    Dl_info info;
    link_map* map = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !info.dli_fname)
        return std::string();
    // For the program itself the loader names the file as it was started
    // (argv[0]), which may be relative to a directory the program has left.
    const bool program = map && map->l_name && map->l_name[0] == '\0';
    const char* file = program ? "/proc/self/exe" : info.dli_fname;
    static_assert(sizeof(buffer) >= PATH_MAX, "realpath needs PATH_MAX bytes");
    if (!realpath(file, buffer)) return std::string();
    StripLastPathComponent(buffer);
    return buffer;
}
}  // namespace

void* OpenLibrary(const char* path, int mode)
{
    return dlopen(path, mode < 0 ? RTLD_LAZY : mode);
}

void* GetLibrarySymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

bool CloseLibrary(void* handle)
{
    return dlclose(handle) == 0;
}

std::string GetDlErrorText()
{
    const char* text = dlerror();
    return text ? LocaleTextToUtf8(text) : std::string();
}

std::string GetModuleDirectory(const char* library, const char* symbol)
{
    if (library && symbol) {
        if (void* handle = OpenLibrary(library, RTLD_LAZY)) {
            const std::string directory = DirectoryOfAddress(GetLibrarySymbol(handle, symbol));
            CloseLibrary(handle);
            return directory;
        }
    }
    return DirectoryOfAddress(reinterpret_cast<const void*>(&GetModuleDirectory));
}

bool KeepModuleLoaded(const void* address)
{
    Dl_info info;
    link_map* map = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map ||
        !map->l_name)
        return false;
    // The program's own name is empty: nothing unloads it.
    return map->l_name[0] == '\0' || dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

std::string GetLibraryFullPath(const char* library, const char* symbol)
{
    return GetModuleDirectory(library, symbol) + '/' + (library ? library : "");
}
