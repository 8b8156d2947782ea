// The framework library booted the way a cash-register program boots it
// (dlopen, query_interface, InitFramework, the factory's Init), so that tests
// load the real modules and create objects by their configured names.
#pragma once

#include <string>

#include "factory_interface.h"
#include "smart_interface.h"
#include "TempDir.h"

namespace test_support {

class CFrameworkHost
{
public:
    // Boots frameworkLibrary with the application configuration read from
    // configFile, the environment defaults envText, a fresh profile (its
    // settings under QOR_SYSCONFDIR, its directory a temporary one) and runs
    // the factory's Init. Throws std::runtime_error when any step fails.
    CFrameworkHost(const std::string& frameworkLibrary, const std::string& configFile,
                   const std::string& envText = kDefaultEnv);
    // Shuts the factory down, releases it, unloads the framework and removes
    // the profile's settings.
    ~CFrameworkHost();
    CFrameworkHost(const CFrameworkHost&) = delete;
    CFrameworkHost& operator=(const CFrameworkHost&) = delete;

    ulmarsh::IFactory* Factory() const { return m_factory; }
    // The profile directory: what "{profile}" in the configuration gives.
    const CTempDir& Profile() const { return m_profileDir; }

    // Removes the profile's settings and directories (keeping its logs, as a
    // CTempDir does) and leaves the framework loaded: for a host left alive
    // at exit, whose destructor never runs.
    void RemoveFiles();

    // The configured object name, created under the factory, as interface I;
    // empty when it cannot be created.
    template <class I>
    ulmarsh::SI<I> Create(const char* name) const
    {
        ulmarsh::SI<I> object;
        object.Attach(static_cast<I*>(m_factory->CreateObject(name, I::IID, nullptr)));
        return object;
    }

    static constexpr const char* kDefaultEnv =
        "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n<EnvVars Version=\"1.4\"/>";

private:
    // Undoes whatever the constructor did; again does nothing.
    void Close();
    // The profile's settings directory removed, once.
    void RemoveSettings();

    void* m_library;
    std::string m_settingsDir;
    // The profile directory's own, root's and closed to others' writes as a
    // site's /var/lib is: the repair the kit names walks only through such.
    CTempDir m_profileParent;
    CTempDir m_profileDir;
    ulmarsh::IFactory* m_factory;
};

}  // namespace test_support
