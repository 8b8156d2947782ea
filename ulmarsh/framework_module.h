#pragma once
// The framework library's module object: its version and the bootstrap.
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

private:
    // systemError: the environment file's system error when it cannot be
    // prepared (CEnvVarsFile::Prepare).
    IFactory* Bootstrap(const char* configText, const char* defaultEnvText, const char* profileName,
                        const char* profileDir, int& systemError);
};

}  // namespace ulmarsh
