/*
 * Works out the version and content index of the installed kit from its module files.
 * GetQorVersion joins the core module's major and minor, the CRC over the listed files and the
 * highest build number, then keeps the result per file list in the object. GetModuleVersion asks a
 * loaded module in two ways, and GetQorBuild, GetCoreVersion and GetVersionReport build on it.
 * Failures are reported through return codes, with the text kept by SetLastError, while
 * GetVersionReport shows them as zeros. CRCs of files already read are also remembered for the
 * process through the content index memo.
 */
#include "version_info.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/LibraryHandle.h"
#include "common/crc32.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "content_index_memo.h"
#include "exception.h"
#include "log_levels.h"
#include "log_message.h"
#include "module_interface.h"
#include "text_format.h"

// The order matters: one CRC runs through the files in turn, so moving a name changes the content
// index. The closing nullptr ends the loops over the list.
const char* const szFiles[] = {"libulmarsh.so.1", "libfennow.so.1", "libmorvane.so.1", "libkestrin.so.1",
                               "libsorbel.so.1",  "liblinqor.so.1", "libplinth.so.1",  nullptr};
// With no names here, a server report gets no lines, the server build is 0 and the CRC stays as
// Crc32Init left it.
const char* const szServerFiles[] = {nullptr};
const char* const CoreDLL = "libkestrin.so.1";

namespace {

const size_t kBlockSize = 4096;

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that logs.
#define VERSION_LOG(level, ...) \
    ulmarsh::CLogMessage(log4cplus::Logger::getInstance("version_tool"), (level), __FILE__, __LINE__).Write(__VA_ARGS__)

const char* const* FileList(bool bServer)
{
    return bServer ? szServerFiles : szFiles;
}

typedef ulmarsh::Interface* (*QueryInterfaceFn)(const char*);

// Reads in buffers of many blocks: the modules are megabytes each.
const size_t kReadSize = 64 * kBlockSize;

// Fills buffer as far as the file goes; the count read, or -1 on an error.
ssize_t ReadFully(int fd, unsigned char* buffer, size_t size)
{
    size_t filled = 0;
    while (filled < size) {
        const ssize_t n = read(fd, buffer + filled, size - filled);
        // A signal that interrupts the read before it delivers data is no error; the same part is
        // asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file: the count returned is then below size, which AddWholeBlocks takes as its
        // sign to stop.
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

// Adds the file's whole blocks from its current offset to crc; the final
// partial block never counts. False on a read error.
bool AddWholeBlocks(int fd, uint32_t* crc)
{
    std::vector<unsigned char> buffer(kReadSize);
    for (;;) {
        const ssize_t n = ReadFully(fd, buffer.data(), buffer.size());
        if (n < 0) return false;
        // Rounds down to whole blocks: 10000 bytes read give 2 * 4096 = 8192, and the last 1808
        // are left out.
        const size_t whole = static_cast<size_t>(n) / kBlockSize * kBlockSize;
        Crc32Update(buffer.data(), static_cast<int>(whole), crc);
        // ReadFully comes back short only at the end of the file. A file of exactly kReadSize
        // bytes takes a second pass, which reads 0 bytes, adds nothing and ends here.
        if (static_cast<size_t>(n) < buffer.size()) return true;
    }
}

}  // namespace

CVersionTool::CVersionTool(const char* instPath) : m_instPath(instPath ? instPath : "")
{
    VERSION_LOG(ulmarsh::LOG_DBG, "CVersionTool::CVersionTool: m_instPath = %s", PrintableName(m_instPath).c_str());
}

CVersionTool::~CVersionTool()
{
    VERSION_LOG(ulmarsh::LOG_DBG, "CVersionTool::~CVersionTool: ");
}

// Returns code unchanged, so a caller can record the text and return in one statement. Only
// negative codes are logged; code 0 with an empty text clears the previous error.
int CVersionTool::SetLastError(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_lastError = ulmarsh::FormatTextV(format, args);
    va_end(args);
    if (code < 0) VERSION_LOG(ulmarsh::LOG_ERR, "SetLastError: retCode = %d [ %s ] ", code, m_lastError.c_str());
    return code;
}

std::string CVersionTool::GetModulePath(const char* name)
{
    if (name == nullptr) name = "";
    std::string path;
    // The 2 leaves room for a separator and the terminating NUL, so the joined path fits the fixed
    // buffer.
    if (m_instPath.size() + std::strlen(name) + 2 <= kBlockSize) {
        char buffer[kBlockSize] = "";
        std::memcpy(buffer, m_instPath.c_str(), m_instPath.size() + 1);
        AppendPath(buffer, name);
        path = buffer;
    } else {
        // Longer than any path the loader takes; joined the same way so that
        // opening it fails with the loader's own text.
        path = m_instPath + (m_instPath.empty() || m_instPath.back() == '/' ? "" : "/") + name;
    }
    VERSION_LOG(ulmarsh::LOG_DBG, "GetModulePath: %s", PrintableName(path).c_str());
    return path;
}

int CVersionTool::GetContentIndex(const char* path, uint32_t* crc)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetContentIndex of file: file name = %s", PrintableName(path).c_str());
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SetLastError(-3, "can't open file %s", path);
    // The clock before the file's state: whatever changes the file after
    // this stamps it with this time or later.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat file;
    const bool known = fstat(fd, &file) == 0;
    // Kept apart because crc is overwritten in place. The memo needs the value from before this
    // file: the same file gives another result after a different start.
    const uint32_t before = *crc;
    int result = 0;
    // A memo hit sets crc without reading the file. When fstat failed there is nothing to identify
    // the file by, so it is read and not remembered.
    if (!known || !FindContentIndex(file, before, crc)) {
        result = AddWholeBlocks(fd, crc) ? 0 : SetLastError(-4, "error on reading file %s", path);
        if (result == 0 && known) RememberContentIndex(file, now, before, *crc);
    }
    close(fd);
    if (result == 0) VERSION_LOG(ulmarsh::LOG_DBG, "GetContentIndex of file: ok");
    return result;
}

int CVersionTool::GetContentIndex(uint32_t* index, bool bServer)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetContentIndex bServer = %d", bServer ? 1 : 0);
    // Starts the CRC once for the whole list; each file then continues from the value the previous
    // one left.
    Crc32Init(index);
    for (const char* const* name = FileList(bServer); *name != nullptr; ++name) {
        const int result = GetContentIndex(GetModulePath(*name).c_str(), index);
        // Stops at the first file that fails, leaving index with a partial CRC that must not be
        // used.
        if (result < 0) return result;
    }
    VERSION_LOG(ulmarsh::LOG_DBG, "GetContentIndex ok ");
    return 0;
}

void CVersionTool::GetModuleInfoVersion(const char* name, int* major, int* minor, int* build)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetModuleInfoVersion:  szName = %s", name);
    CLibraryHandle library(GetModulePath(name), -1);
    QueryInterfaceFn queryInterface = reinterpret_cast<QueryInterfaceFn>(library.GetSymbol("query_interface"));
    // Module objects are not reference counted: nothing to release.
    ulmarsh::Interface* answer = queryInterface(ulmarsh::IModuleInfo::IID);
    // The module loaded but does not offer IModuleInfo. GetModuleVersion catches this and goes on
    // to the exported data.
    if (answer == nullptr) throw ulmarsh::CException(-2, ulmarsh::FormatText(" wrong interface of %s", name), "");
    ulmarsh::IModuleInfo* info = static_cast<ulmarsh::IModuleInfo*>(answer);
    info->GetVersion(major, minor);
    *build = info->GetBuildNumber();
    VERSION_LOG(ulmarsh::LOG_DBG, "GetModuleInfoVersion:  major = %d minor = %d build = %d", *major, *minor, *build);
}

void CVersionTool::GetExportedDataVersion(const char* name, int* major, int* minor, int* build)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetExportedDataVersion:  szName = %s", name);
    CLibraryHandle library(GetModulePath(name), -1);
    // These pointers lead into the loaded module, so the numbers are copied out while library is
    // still in scope.
    const int* exportedMajor = static_cast<const int*>(library.GetSymbol("VersionMajor"));
    const int* exportedMinor = static_cast<const int*>(library.GetSymbol("VersionMinor"));
    const int* exportedBuild = static_cast<const int*>(library.GetSymbol("VersionBuild"));
    if (exportedMajor == nullptr || exportedMinor == nullptr || exportedBuild == nullptr)
        throw ulmarsh::CException(-2, ulmarsh::FormatText("Module %s has no exported version data", name), "");
    *major = *exportedMajor;
    *minor = *exportedMinor;
    *build = *exportedBuild;
    VERSION_LOG(ulmarsh::LOG_DBG, "GetExportedDataVersion:  major = %d minor = %d build = %d", *major, *minor, *build);
}

int CVersionTool::GetModuleVersion(const char* name, int* major, int* minor, int* build)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetModuleVersion:  szName = %s", name ? name : "");
    std::string errorText;
    int code = -1;
    // A null name or one without ".so" is not loaded at all: it fails with -1 and an empty text.
    if (name != nullptr && std::strstr(name, ".so") != nullptr) {
        typedef void (CVersionTool::*VersionWay)(const char*, int*, int*, int*);
        const VersionWay ways[] = {&CVersionTool::GetModuleInfoVersion, &CVersionTool::GetExportedDataVersion};
        // The interface is asked first and the exported numbers only if that throws. The first way
        // to succeed returns at once; after two failures the text is that of the second.
        for (VersionWay way : ways) {
            try {
                (this->*way)(name, major, minor, build);
                VERSION_LOG(ulmarsh::LOG_DBG, "GetModuleVersion:  ok");
                return 0;
            } catch (const ulmarsh::CException& e) {
                code = e.GetCode();
                errorText = e.GetText();
            } catch (const std::exception& e) {
                // A loader failure keeps the code of the way before it (-1 when
                // there was none), so that "answers neither way" stays -2.
                errorText = e.what();
            }
        }
    }
    // Passed as an argument, not as the format, since a loader's or module's text may itself
    // contain percent signs.
    SetLastError(code, "%s", errorText.c_str());
    VERSION_LOG(ulmarsh::LOG_DBG, "GetModuleVersion:  retCode = %d", code);
    return code;
}

// Appends to report without clearing it and returns 0 even when modules fail. The last error then
// still holds the text of the last failure.
int CVersionTool::GetVersionReport(std::vector<CModuleVersion>& report, bool bServer)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetVersionReport");
    for (const char* const* name = FileList(bServer); *name != nullptr; ++name) {
        CModuleVersion line;
        line.name = *name;
        // A module that fails keeps 0.0.0; the numbers are written only on
        // success, so read them into locals first.
        int major = 0, minor = 0, build = 0;
        if (GetModuleVersion(*name, &major, &minor, &build) == 0) {
            line.major = major;
            line.minor = minor;
            line.build = build;
        }
        report.push_back(line);
    }
    VERSION_LOG(ulmarsh::LOG_DBG, "GetVersionReport ok");
    return 0;
}

int CVersionTool::GetQorBuild(int* build, bool bServer)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetQorBuild bServer = %d", bServer ? 1 : 0);
    *build = 0;
    for (const char* const* name = FileList(bServer); *name != nullptr; ++name) {
        int major = 0, minor = 0, moduleBuild = 0;
        const int result = GetModuleVersion(*name, &major, &minor, &moduleBuild);
        // One unreadable module voids the whole answer, since the highest build could be the one
        // that is missing.
        if (result < 0) {
            *build = 0;
            return result;
        }
        // The kit's build is the highest among its modules: 12, 15 and 9 give 15.
        if (moduleBuild > *build) *build = moduleBuild;
    }
    VERSION_LOG(ulmarsh::LOG_DBG, "GetQorBuild ok qorBuild = %d", *build);
    return 0;
}

int CVersionTool::GetCoreVersion(int* major, int* minor)
{
    int build = 0;
    return GetModuleVersion(CoreDLL, major, minor, &build);
}

// The four outputs are written only once everything is known, so a failed call leaves the caller's
// values as they were.
int CVersionTool::GetQorVersion(int* major, int* minor, int* build, int* contentIndex, bool bServer)
{
    VERSION_LOG(ulmarsh::LOG_DBG, "GetQorVersion bServer = %d", bServer ? 1 : 0);
    // Clears the text of an earlier failure, so that a successful call does not leave it behind.
    SetLastError(0, "%s", "");
    CKitVersion& cache = bServer ? m_server : m_client;
    if (!cache.Known()) {
        CKitVersion found;
        // The major and minor come from the core module for both lists; bServer affects only the
        // CRC and the build.
        int result = GetCoreVersion(&found.major, &found.minor);
        if (result < 0) return result;
        uint32_t crc = 0;
        result = GetContentIndex(&crc, bServer);
        if (result < 0) return result;
        // Keeps the last eight decimal digits, which also makes the value fit a non-negative int:
        // 4294967295 becomes 94967295.
        found.contentIndex = static_cast<int>(crc % 100000000u);
        result = GetQorBuild(&found.build, bServer);
        if (result < 0) return result;
        // Stored only after each step succeeded, so a failure is not cached and the next call
        // tries again.
        cache = found;
    }
    *major = cache.major;
    *minor = cache.minor;
    *build = cache.build;
    *contentIndex = cache.contentIndex;
    // The content index is logged in hexadecimal, though it was cut to size in decimal, so the
    // line looks different from the number returned.
    VERSION_LOG(ulmarsh::LOG_DBG, "GetQorVersion ok Major = %d Minor = %d Build = %d content index = %x", *major,
                *minor, *build, static_cast<unsigned>(*contentIndex));
    return 0;
}
