/*
 * Loads the framework library at run time and takes a factory from it, with a fresh settings
 * directory and profile directory for each host. The constructor goes from dlopen through
 * query_interface to InitFramework and Init, and throws at the first step that fails. Close undoes
 * the steps, for the destructor and for a boot that fails halfway.
 */
#include "FrameworkHost.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "KeptLogs.h"
#include "framework_init_interface.h"
#include "qor_paths.h"

namespace test_support {

namespace {

typedef ulmarsh::Interface* (*QueryInterface)(const char* id);

// directory's path, once it is 0755, as a site's directories above a
// profile are.
std::string SearchableByAll(const CTempDir& directory)
{
    if (chmod(directory.Path().c_str(), 0755) != 0) throw std::runtime_error("profile's directory not opened");
    return directory.Path();
}

}  // namespace

// m_profileParent is used here to build m_profileDir, so it must stay declared before it in the
// class: members are initialised in declaration order.
CFrameworkHost::CFrameworkHost(const std::string& frameworkLibrary, const std::string& configFile,
                               const std::string& envText)
    : m_library(dlopen(frameworkLibrary.c_str(), RTLD_NOW | RTLD_LOCAL)),
      m_profileDir(SearchableByAll(m_profileParent)),
      m_factory(nullptr)
{
    try {
        if (m_library == nullptr) throw std::runtime_error(std::string("framework not loaded: ") + dlerror());
        auto query = reinterpret_cast<QueryInterface>(dlsym(m_library, "query_interface"));
        if (query == nullptr) throw std::runtime_error("framework without query_interface");
        auto* framework = static_cast<ulmarsh::IFrameworkInit*>(query(ulmarsh::IFrameworkInit::IID));
        if (framework == nullptr) throw std::runtime_error("framework without IFrameworkInit");

        std::filesystem::create_directories(QOR_SYSCONFDIR);
        // mkdtemp fills in the X's in place, so this must be a writable string; a directory ending
        // in hostprofile-a1B2c3 gives the profile name hostprofile-a1B2c3.
        std::string settings = std::string(QOR_SYSCONFDIR) + "/hostprofile-XXXXXX";
        if (mkdtemp(&settings[0]) == nullptr) throw std::runtime_error("no profile settings directory");
        m_settingsDir = settings;
        const std::string profile = std::filesystem::path(settings).filename().string();

        const std::string config = ReadFile(configFile);
        m_factory = framework->InitFramework(config.c_str(), envText.c_str(), profile.c_str(),
                                             m_profileDir.PathWithSlash().c_str());
        if (m_factory == nullptr) throw std::runtime_error("InitFramework failed for " + configFile);
        if (m_factory->Init() < 0) throw std::runtime_error("the factory's Init failed");
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the cleanup is
        // called by hand.
        Close();
        throw;
    }
}

CFrameworkHost::~CFrameworkHost()
{
    Close();
}

void CFrameworkHost::RemoveFiles()
{
    // Copied first, since the removal below takes the logs with it.
    KeepLogFiles(m_profileDir.Path());
    std::error_code ignored;
    // The parent holds the profile directory: both go.
    std::filesystem::remove_all(m_profileParent.Path(), ignored);
    RemoveSettings();
}

void CFrameworkHost::RemoveSettings()
{
    if (m_settingsDir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_settingsDir, ignored);
    m_settingsDir.clear();
}

void CFrameworkHost::Close()
{
    // The factory's code lives in the library, so it must be released before dlclose.
    if (m_factory != nullptr) {
        m_factory->Shutdown();
        m_factory->Release();
        m_factory = nullptr;
    }
    if (m_library != nullptr) {
        dlclose(m_library);
        m_library = nullptr;
    }
    RemoveSettings();
}

}  // namespace test_support
