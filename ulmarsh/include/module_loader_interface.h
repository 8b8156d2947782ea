// IModuleLoader: loading module libraries by name.
#pragma once

#include "interface.h"

namespace ulmarsh {

class IModuleInfo;

class IModuleLoader : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IModuleLoader";

    // Loads "lib" + name + ".so.1" and registers its classes; false on failure
    // (logged by the loader).
    virtual bool LoadModule(const char* name) = 0;
    // Unregisters the module's classes and unloads it; 0 also when not loaded.
    virtual int UnloadModule(const char* name) = 0;
    // The loaded module's IModuleInfo (not reference counted), or NULL.
    virtual IModuleInfo* GetModuleInfo(const char* name) = 0;
    ~IModuleLoader() override {}
};

}  // namespace ulmarsh
