// CUserModule: a module object with a class map, and the module entry point.
#pragma once

#include <log4cplus/logger.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "exception.h"
#include "factory_interface.h"
#include "log_levels.h"
#include "log_message.h"
#include "module.h"
#include "module_interface.h"
#include "wrapper.h"

namespace ulmarsh {

// Holds the module's classes by type identifier (byte-wise order) and hands
// them to the factory on request. The concrete module fills the map in its
// constructor with AddClass<C>(), one call per row of its class table.
class CUserModule : public CModule, public IModuleInit
{
public:
    Interface* QueryInterface(const char* id) override
    {
        if (id == nullptr) return nullptr;
        if (std::strcmp(id, IModuleInit::IID) == 0) return static_cast<IModuleInit*>(this);
        return CModule::QueryInterface(id);
    }
    int Release() override { return 0; }
    int AddRef() override { return 0; }
    ~CUserModule() override {}

    // Registers the classes in map order; stops at the first negative result
    // and returns it (earlier registrations stay), else the last result, 0
    // for an empty map. -401 for a NULL factory. A class table that names a
    // type identifier twice registers nothing: each repeated identifier is
    // logged at ERR through the root logger and -459 returned, so the loader
    // refuses the module.
    int RegisterClasses(IFactory* factory) override
    {
        if (factory == nullptr) return kErrNullInterface;
        if (!m_repeated.empty()) {
            for (const std::string& typeId : m_repeated)
                CLogMessage(log4cplus::Logger::getRoot(), LOG_ERR, __FILE__, __LINE__)
                    .Write("Тип %s повторяется в таблице классов модуля", typeId.c_str());
            return kErrClassRegistered;
        }
        int result = 0;
        for (const auto& entry : m_classes) {
            result = factory->RegisterClass(entry.first.c_str(), entry.second);
            if (result < 0) break;
        }
        return result;
    }

    // Unregisters every class, whatever single calls return; nothing for a
    // NULL factory.
    void UnregisterClasses(IFactory* factory) override
    {
        if (factory == nullptr) return;
        for (const auto& entry : m_classes) factory->UnregisterClass(entry.first.c_str());
    }

protected:
    // Adds class C under its type identifier C::TypeId, created as
    // CObjectWrapper<C>. An identifier already in the map keeps its first
    // class and is remembered as a fault of the table (see RegisterClasses).
    template <class C>
    void AddClass()
    {
        if (!m_classes.emplace(C::TypeId, &CreateObjectOf<C>).second) m_repeated.emplace_back(C::TypeId);
    }

private:
    std::map<std::string, Creator> m_classes;
    std::vector<std::string> m_repeated;
};

}  // namespace ulmarsh

// Defines the module's one exported function, query_interface, over a
// function-local static module object of class ModuleClass (built on the first
// call, thread-safe; a constructor that throws is tried again next time).
#define QOR_MODULE_ENTRY(ModuleClass)                                                                       \
    extern "C" __attribute__((visibility("default"))) ::ulmarsh::Interface* query_interface(const char* id) \
    {                                                                                                       \
        static ModuleClass module;                                                                          \
        return module.QueryInterface(id);                                                                   \
    }
