// IModuleInfo and IModuleInit: what a module library answers through its
// exported query_interface. Module objects are not reference counted.
#pragma once

#include "interface.h"

namespace ulmarsh {

class IFactory;

class IModuleInfo : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IModuleInfo";

    // Writes the module's major and minor version numbers.
    virtual void GetVersion(int* major, int* minor) = 0;
    virtual int GetBuildNumber() = 0;
    // The build date in the compiler's form, e.g. "Feb  9 2016".
    virtual const char* GetBuildDate() = 0;
    ~IModuleInfo() override {}
};

class IModuleInit : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IModuleInit";

    // Registers the module's classes with factory; the last registration's
    // result, or the first negative one (the walk stops there).
    virtual int RegisterClasses(IFactory* factory) = 0;
    // Unregisters them all, ignoring single failures.
    virtual void UnregisterClasses(IFactory* factory) = 0;
    ~IModuleInit() override {}
};

}  // namespace ulmarsh
