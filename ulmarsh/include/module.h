// CModule: the module object answering IModuleInfo.
#pragma once

#include <cstring>

#include "module_interface.h"

namespace ulmarsh {

// The version of the module this code is compiled into. Each module
// library defines thisModuleVersion once (symbols are hidden, so every module
// has its own).
struct CModuleVersionInfo
{
    int major;
    int minor;
    int build;
    const char* buildDate;  // "Feb  9 2016" form
};
extern const CModuleVersionInfo thisModuleVersion;

// A process-wide static of its library, not reference counted: AddRef and
// Release return 0 and the pointers it gives stay valid while the library is
// loaded.
class CModule : public IModuleInfo
{
public:
    Interface* QueryInterface(const char* id) override
    {
        return id != nullptr && std::strcmp(id, IModuleInfo::IID) == 0 ? static_cast<IModuleInfo*>(this) : nullptr;
    }
    int Release() override { return 0; }
    int AddRef() override { return 0; }
    ~CModule() override {}

    // A NULL pointer is skipped.
    void GetVersion(int* major, int* minor) override
    {
        if (major != nullptr) *major = thisModuleVersion.major;
        if (minor != nullptr) *minor = thisModuleVersion.minor;
    }
    int GetBuildNumber() override { return thisModuleVersion.build; }
    const char* GetBuildDate() override { return thisModuleVersion.buildDate; }
};

}  // namespace ulmarsh
