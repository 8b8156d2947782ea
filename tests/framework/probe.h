#pragma once
// A small creatable class for the framework tests, compiled into the test
// program and into the test modules: it reports its settings and which
// module made it, and leaves traces of OnCreate and OnDestroy on the
// factory's environment.
#include "_log_client.h"
#include "object_ex.h"
#include "user_module.h"
#include "wrapper.h"

#include <atomic>
#include <string>

namespace test_probe {

class IProbe : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "test::IProbe";

    // A configuration attribute of the object, placeholders filled ("" when absent).
    virtual const char* GetSetting(const char* name) = 0;
    // The name of the module (or program) that holds the class.
    virtual const char* GetModuleName() = 0;
    ~IProbe() override {}
};

// Where a probe leaves its traces: the factory's variable "<what>:<name>".
inline void MarkOnFactory(ulmarsh::CObject* object, const char* what)
{
    if (ulmarsh::IFactory* factory = object->GetFactory()) {
        ulmarsh::SI<ulmarsh::IObject> root(factory);
        std::string key = std::string(what) + ":" + object->GetConfigName();
        const char* old = root->GetEnvVar(key.c_str(), "0", 1);
        root->SetEnvVar(key.c_str(), std::to_string(std::stoi(old) + 1).c_str());
    }
}

// Probes destroyed in this program or module so far.
inline std::atomic<int>& DestroyedProbes()
{
    static std::atomic<int> count(0);
    return count;
}

// OnCreate returns the integer setting "OnCreateResult" (default 0).
template <const char* const& ModuleName>
class CProbe : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<IProbe>
{
public:
    explicit CProbe(ulmarsh::ISysObject* node) : CObjectEx(node), CInterfaceImpl<IProbe>(node) {}

    int OnCreate() override
    {
        const int result = CObjectEx::OnCreate();
        if (result < 0) return result;
        MarkOnFactory(this, "created");
        return GetIntAttribute("OnCreateResult", 0);
    }
    void OnDestroy() override
    {
        ++DestroyedProbes();
        MarkOnFactory(this, "destroyed");
        CObjectEx::OnDestroy();
    }
    const char* GetErrorText(int code) override { return code == -77 ? "проба отказала" : nullptr; }

    const char* GetSetting(const char* name) override { return GetAttribute(name, ""); }
    const char* GetModuleName() override { return ModuleName; }
};

// The probe of a module as a class of its table, under type identifier Id.
template <const char* const& ModuleName, const char* const& Id>
class CProbeClass : public CProbe<ModuleName>
{
public:
    static constexpr const char* TypeId = Id;
    using CProbe<ModuleName>::CProbe;
};

}  // namespace test_probe
