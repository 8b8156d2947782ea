// The framework library loaded and started the way a host starts it
// (dlopen, query_interface, InitFramework, Init) over a test's configuration,
// in a fresh profile directory; shut down and unloaded when it goes.
#pragma once

#include <string>

#include "TempDir.h"
#include "factory_interface.h"
#include "smart_interface.h"

namespace test_support {

class CFrameworkHost {
public:
    // frameworkLibrary: the path of libulmarsh.so.1 (its directory is where
    // the configured modules are loaded from). Throws std::runtime_error when
    // the library does not load or the framework does not start.
    CFrameworkHost(const std::string& frameworkLibrary, const std::string& config);
    ~CFrameworkHost();
    CFrameworkHost(const CFrameworkHost&) = delete;
    CFrameworkHost& operator=(const CFrameworkHost&) = delete;

    ulmarsh::IFactory* Factory() const { return m_factory; }
    // The profile directory: what "{profile}" in the configuration gives.
    const CTempDir& Profile() const { return m_profileDir; }

    // The configured object name as I (created by the factory, OnCreate run),
    // or an empty pointer when the factory refuses it.
    template <class I>
    ulmarsh::SI<I> Create(const char* name) const {
        ulmarsh::SI<I> object;
        object.Attach(static_cast<I*>(m_factory->CreateObject(name, I::IID, nullptr)));
        return object;
    }

private:
    void Stop();

    CTempDir m_profileDir;
    std::string m_settingsDir;
    void* m_library = nullptr;
    ulmarsh::IFactory* m_factory = nullptr;
};

}  // namespace test_support
