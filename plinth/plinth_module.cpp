// The script module libplinth.so.1: its classes, its memory report and the
// interpreter's end when its classes go.
#include <cstring>

#include "interpreter.h"
#include "memory_counter.h"
#include "module_memory_interface.h"
#include "python_object_factory.h"
#include "script_builder.h"
#include "common/kit_module.h"
#include "user_module.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 2230, "Feb  9 2016"};

namespace {

// The memory report, answered for "ulmarsh::Interface" by the module object.
// Not reference counted, like the module object.
class CModuleMemory : public IModuleMemory
{
public:
    Interface* QueryInterface(const char* id) override
    {
        return id != nullptr && std::strcmp(id, IModuleMemory::IID) == 0 ? this : nullptr;
    }
    int Release() override { return 0; }
    int AddRef() override { return 0; }
    int32_t GetMemoryUsage() override
    {
        const int64_t used = CMemoryCounter::Used();
        return used > INT32_MAX ? INT32_MAX : static_cast<int32_t>(used);
    }
};

class CPlinthModule : public ulmarsh::CUserModule
{
public:
    CPlinthModule()
    {
        AddClass<CScriptBuilder>();
        AddClass<CPythonObjectFactory>();
    }

    Interface* QueryInterface(const char* id) override
    {
        if (id != nullptr && std::strcmp(id, IModuleMemory::IID) == 0) return &m_memory;
        return CUserModule::QueryInterface(id);
    }

    // The interpreter ends with the classes, so that a reload of the module
    // starts a fresh one and no thread runs the module's code once unloaded.
    void UnregisterClasses(ulmarsh::IFactory* factory) override
    {
        CUserModule::UnregisterClasses(factory);
        CInterpreter::Instance().Shutdown();
    }

private:
    CModuleMemory m_memory;
};

}  // namespace

QOR_KIT_MODULE_ENTRY(CPlinthModule)
