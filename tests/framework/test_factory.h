#pragma once
// A factory built on a configuration text, as the bootstrap builds it, with
// the probe class of this program registered as "PROBE".
#include "factory.h"
#include "probe.h"
#include "test_paths.h"

#include <dlfcn.h>
#include <tinyxml.h>

#include <string>

#include <gtest/gtest.h>

namespace test_probe {

// Whether the library of module name is still open in this process.
inline bool IsLoaded(const std::string& name)
{
    const std::string path = std::string(MODULE_DIRECTORY) + "/lib" + name + ".so.1";
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

inline const char* const kProgramName = "program";
using ProgramProbe = CProbe<kProgramName>;

class TestFactory
{
public:
    explicit TestFactory(const std::string& config, bool registerProbe = true)
    {
        TiXmlDocument doc;
        doc.Parse(config.c_str());
        EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
        factory = ulmarsh::CFactory::Build(doc.RootElement(), MODULE_DIRECTORY);
        if (registerProbe) {
            EXPECT_EQ(0, factory->RegisterClass("PROBE", &ulmarsh::CreateObjectOf<ProgramProbe>));
        }
    }
    ~TestFactory() { Release(); }
    TestFactory(const TestFactory&) = delete;
    TestFactory& operator=(const TestFactory&) = delete;

    ulmarsh::IFactory* operator->() const { return factory; }
    ulmarsh::IFactory* Get() const { return factory; }
    void Release()
    {
        if (factory != nullptr) factory->Release();
        factory = nullptr;
    }

    template <class I>
    ulmarsh::SI<I> As() const
    {
        return ulmarsh::SI<I>(factory);
    }

    // The probe configured as name under parent (NULL: the factory), or empty.
    ulmarsh::SI<IProbe> Create(const char* name, ulmarsh::Interface* parent = nullptr) const
    {
        ulmarsh::SI<IProbe> probe;
        probe.Attach(static_cast<IProbe*>(factory->CreateObject(name, IProbe::IID, parent)));
        return probe;
    }

    // The factory's own variable ("" when unset): where probes leave traces.
    std::string Var(const std::string& name) const { return As<ulmarsh::IObject>()->GetEnvVar(name.c_str(), "", 1); }

    // The probe's node identifier.
    static long long IdOf(ulmarsh::Interface* object) { return *ulmarsh::SI<ulmarsh::IObject>(object)->GetId(); }

private:
    ulmarsh::IFactory* factory = nullptr;
};

}  // namespace test_probe
