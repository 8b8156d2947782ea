// The framework's own factory, as libulmarsh.so.1 runs it, built on a
// configuration text and initialised: the built-in classes are registered and
// objects are created, saved, restored and cloned by the framework's code.
#pragma once

#include <string>

#include "factory.h"

namespace test_support {

class CFrameworkFactory
{
public:
    // A configuration with "XmlView", "Collection" and "StringCollection"
    // under "Factory", then objects (more <object> elements).
    static std::string Config(const std::string& objects = "");

    // Builds and initialises the factory; modules are loaded from
    // moduleDirectory. A failed Init fails the running test.
    explicit CFrameworkFactory(const std::string& config = Config(), const std::string& moduleDirectory = "");
    // Shuts the factory down and releases it.
    ~CFrameworkFactory();
    CFrameworkFactory(const CFrameworkFactory&) = delete;
    CFrameworkFactory& operator=(const CFrameworkFactory&) = delete;

    ulmarsh::CFactory& operator*() const { return *m_factory; }
    ulmarsh::CFactory* operator->() const { return m_factory; }

private:
    ulmarsh::CFactory* m_factory;
};

}  // namespace test_support
