#pragma once

// The version report: the version of every module of the kit installed in one
// directory, and the kit's own version derived from them.

#include <cstdint>
#include <string>
#include <vector>

// The client's module files in report order, the server's (none), and the
// core module; each list ends with a null entry. The diagnostic tool exports
// them by name (the libraries keep them local through their version scripts).
extern __attribute__((visibility("default"))) const char* const szFiles[];
extern __attribute__((visibility("default"))) const char* const szServerFiles[];
extern __attribute__((visibility("default"))) const char* const CoreDLL;

// One line of the report; a module that does not answer keeps 0.0.0.
struct CModuleVersion
{
    std::string name;
    int major = 0;
    int minor = 0;
    int build = 0;
};

// Asks each module for its version through its IModuleInfo, else through its
// exported "VersionMajor", "VersionMinor" and "VersionBuild". Logs to the
// logger "version_tool". One thread uses an object; the kit version is
// computed once per object and list.
class CVersionTool
{
public:
    explicit CVersionTool(const char* instPath);
    ~CVersionTool();
    CVersionTool(const CVersionTool&) = delete;
    CVersionTool& operator=(const CVersionTool&) = delete;

    // The formatted text becomes the last error (logged at ERR when code is
    // negative); returns code.
    int SetLastError(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    const char* GetLastErrorText() const { return m_lastError.c_str(); }

    // The installation directory and name joined by exactly one '/'.
    std::string GetModulePath(const char* name);

    // Adds the file's whole 4096-byte blocks to crc (a final partial block
    // never counts). 0, -3 when the file does not open, -4 on a read error.
    // The result is remembered for the process per file and running CRC.
    int GetContentIndex(const char* path, uint32_t* crc);
    // The running CRC over the files of a list, without final inversion.
    // 0 or the first file's failure.
    int GetContentIndex(uint32_t* index, bool bServer);

    // Through the module's query_interface and IModuleInfo. Throws
    // std::runtime_error (loader) or ulmarsh::CException -2.
    void GetModuleInfoVersion(const char* name, int* major, int* minor, int* build);
    // Through the module's exported version variables. Throws as above.
    void GetExportedDataVersion(const char* name, int* major, int* minor, int* build);
    // Both ways in turn; never throws. 0, -1 (no ".so" in the name, or the
    // loader failed) or -2 (the module answers neither way).
    int GetModuleVersion(const char* name, int* major, int* minor, int* build);

    // Appends one line per module of the list; returns 0.
    int GetVersionReport(std::vector<CModuleVersion>& report, bool bServer);
    // The highest build number of the list's modules; the first failure's
    // code (build 0) when one does not answer.
    int GetQorBuild(int* build, bool bServer);
    // The core module's major and minor version; 0 or its failure.
    int GetCoreVersion(int* major, int* minor);
    // The kit version: the core's major and minor, the highest build and the
    // content index (the CRC's last eight decimal digits). 0 or the first
    // failure (-1 core, -3/-4 content index, build failures).
    int GetQorVersion(int* major, int* minor, int* build, int* contentIndex, bool bServer);

private:
    struct CKitVersion
    {
        int major = -1;
        int minor = -1;
        int build = -1;
        int contentIndex = -1;
        bool Known() const { return major >= 0 && minor >= 0 && build >= 0 && contentIndex >= 0; }
    };

    std::string m_lastError;
    std::string m_instPath;
    CKitVersion m_client;
    CKitVersion m_server;
};
