#pragma once
// The framework library's module object: its version and the bootstrap.
#include <mutex>
#include <string>

#include "framework_init_interface.h"
#include "module.h"

namespace ulmarsh {

class CFrameworkModule : public CModule, public IFrameworkInit
{
public:
    // "ulmarsh::IFrameworkInit_V4" and "ulmarsh::IModuleInfo"; NULL for any
    // other identifier. Not reference counted.
    Interface* QueryInterface(const char* id) override;
    int Release() override { return 0; }
    int AddRef() override { return 0; }

    IFactory* InitFramework(const char* configText, const char* defaultEnvText, const char* profileName,
                            const char* profileDir) override;
    // For kErrNoFactory, why the last InitFramework gave NULL ("" when it
    // did not); NULL for any other code.
    const char* GetLastErrorText(int code) override;

private:
    // failure: the text logged at ERR when it gives NULL.
    IFactory* Bootstrap(const char* configText, const char* defaultEnvText, const char* profileName,
                        const char* profileDir, std::string& failure);

    std::mutex m_failureMutex;
    std::string m_failure;
};

}  // namespace ulmarsh
