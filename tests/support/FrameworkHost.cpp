#include "FrameworkHost.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "framework_init_interface.h"
#include "qor_paths.h"

namespace test_support {

namespace {

const char* const kEnvironment =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n<EnvVars Version=\"1.4\"/>";

typedef ulmarsh::Interface* (*QueryInterface)(const char* id);

}  // namespace

CFrameworkHost::CFrameworkHost(const std::string& frameworkLibrary, const std::string& config) {
    // The profile's settings live under the build's own settings tree.
    const std::string profile = std::filesystem::path(m_profileDir.Path()).filename().string();
    m_settingsDir = std::string(QOR_SYSCONFDIR) + "/" + profile;
    std::filesystem::create_directories(m_settingsDir);

    m_library = dlopen(frameworkLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    auto query = reinterpret_cast<QueryInterface>(dlsym(m_library, "query_interface"));
    auto* init = query != nullptr ? static_cast<ulmarsh::IFrameworkInit*>(query(ulmarsh::IFrameworkInit::IID)) : nullptr;
    if (init != nullptr)
        m_factory = init->InitFramework(config.c_str(), kEnvironment, profile.c_str(), m_profileDir.PathWithSlash().c_str());
    if (m_factory == nullptr || m_factory->Init() < 0) {
        Stop();
        throw std::runtime_error("the framework did not start");
    }
}

CFrameworkHost::~CFrameworkHost() { Stop(); }

void CFrameworkHost::Stop() {
    if (m_factory != nullptr) {
        m_factory->Shutdown();
        m_factory->Release();
        m_factory = nullptr;
    }
    if (m_library != nullptr) {
        dlclose(m_library);
        m_library = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_settingsDir, ignored);
}

}  // namespace test_support
