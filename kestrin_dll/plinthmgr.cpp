/*
 * Builds cheques by handing each request to a script builder created while the plinth module is
 * loaded, and reloads that module once its memory use passes a limit. The cheque and script path
 * calls take one process-wide mutex, then go through GetBuilder, which checks the module before it
 * finds or creates this manager's builder. A reload drops the builders of all managers, so each
 * manager keeps its script path and gets a new builder at its next call. OnDestroy gives up the
 * manager's builder and lets the module go with the last one.
 */
#include "plinthmgr.h"

#include <map>

#include "_log_client.h"
#include "common/linux/Mutex.h"
#include "common/linux/ScopedLock.h"
#include "module_interface.h"
#include "module_loader_interface.h"
#include "module_memory_interface.h"

namespace {

const char* const kScriptModule = "plinth";
const char* const kBuilderName = "ChequeBuilder";
const int kDefaultMemoryLimit = 10485760;

// What every manager of the process shares: the script module's state and
// each manager's script builder. Only touched with the mutex held.
struct CBuilderRegistry
{
    CMutex mutex;
    bool moduleLoaded = false;
    // Keyed by the manager's address, which owns nothing: OnDestroy must erase the entry, or a
    // later manager at the same address would find a stale builder.
    std::map<CChequeBuilder*, ulmarsh::SI<IChequeBuilder>> builders;
};

CBuilderRegistry& Registry()
{
    static CBuilderRegistry registry;
    return registry;
}

}  // namespace

CChequeBuilder::CChequeBuilder(ulmarsh::ISysObject* node)
    : CObjectEx(node), CInterfaceImpl<IChequeBuilder>(node), m_memoryLimit(kDefaultMemoryLimit)
{
}

CChequeBuilder::~CChequeBuilder() {}

int CChequeBuilder::OnCreate()
{
    const int result = CObjectEx::OnCreate();
    if (result < 0) return result;
    m_memoryLimit = GetIntAttribute("MemoryLimit", m_memoryLimit);
    QOR_LOG_INF("Лимит памяти для использования в модуле PLINTH %d байт", m_memoryLimit);
    return 0;
}

void CChequeBuilder::OnDestroy()
{
    {
        CScopedLock guard(&Registry().mutex);
        // Released here, while the module that holds its code is loaded.
        Registry().builders.erase(this);
        CheckScriptModule();
    }
    CObjectEx::OnDestroy();
}

void CChequeBuilder::LoadScriptModule(ulmarsh::IModuleLoader* loader)
{
    if (loader->LoadModule(kScriptModule)) {
        Registry().moduleLoaded = true;
        QOR_LOG_INF("plinth - загружен в память");
    } else {
        QOR_LOG_ERR("возникла ошибка при загрузке plinth");
    }
}

// Takes no lock itself: the caller holds the registry's mutex. Any call may empty the builder map,
// so iterators and builders looked up earlier must not be relied on afterwards.
void CChequeBuilder::CheckScriptModule()
{
    CBuilderRegistry& registry = Registry();
    ulmarsh::SI<ulmarsh::IModuleLoader> loader(GetFactory());
    if (loader.Get() == nullptr) return;

    if (!registry.moduleLoaded) {
        LoadScriptModule(loader.Get());
        return;
    }
    if (registry.builders.empty()) {
        QOR_LOG_INF("Все объекты ChequeBuilder удалены");
        loader->UnloadModule(kScriptModule);
        registry.moduleLoaded = false;
        QOR_LOG_INF("plinth - выгружен из памяти");
        return;
    }

    int32_t used = 0;
    {
        // Module objects count no references: nothing to release.
        ulmarsh::IModuleInfo* info = loader->GetModuleInfo(kScriptModule);
        // Without a memory figure the limit is not applied and the module stays loaded.
        if (info == nullptr) return;
        IModuleMemory* memory = static_cast<IModuleMemory*>(info->QueryInterface(IModuleMemory::IID));
        if (memory == nullptr) return;
        used = memory->GetMemoryUsage();
        memory->Release();
    }
    QOR_LOG_INF("Текущий объем памяти в plinth : %ld байт", static_cast<long>(used));
    // Use equal to the limit is still allowed: with the default, 10485760 bytes keep the module
    // and 10485761 reload it.
    if (m_memoryLimit >= used) return;

    QOR_LOG_INF("Исчерпан лимит - будет выполнена перезагрузка PLINTH");
    // The builders go before the module that holds their code. The flag is cleared too, so that if
    // the load below fails, the next check tries again.
    registry.builders.clear();
    registry.moduleLoaded = false;
    loader->UnloadModule(kScriptModule);
    QOR_LOG_INF("plinth - выгружен из памяти");
    LoadScriptModule(loader.Get());
}

ulmarsh::SI<IChequeBuilder> CChequeBuilder::GetBuilder()
{
    // Must precede the lookup, since a reload clears the map.
    CheckScriptModule();
    CBuilderRegistry& registry = Registry();
    auto found = registry.builders.find(this);
    if (found != registry.builders.end() && found->second.Get() != nullptr) return found->second;

    ulmarsh::SI<IChequeBuilder> builder;
    try {
        builder.Create(kBuilderName, static_cast<ulmarsh::IObject*>(this));
    } catch (const std::exception&) {
        // A creator that throws is one more way of not getting a builder.
    }
    if (builder.Get() == nullptr) {
        QOR_LOG_WAR("ошибка при создании объекта ChequeBuilder");
        return builder;
    }
    // A builder made after a reload knows nothing of the path set on its predecessor.
    if (!m_scriptPath.empty()) builder->SetScriptPath(m_scriptPath.c_str());
    registry.builders[this] = builder;
    return builder;
}

bool CChequeBuilder::BuildCheque(const char* scriptName, ulmarsh::Interface* request, ulmarsh::Interface* response,
                                 bool succeeded, ulmarsh::IString* out)
{
    // Held for the whole build, so no other manager can unload the module while its code runs;
    // builds therefore run one at a time across the process.
    CScopedLock guard(&Registry().mutex);
    ulmarsh::SI<IChequeBuilder> builder = GetBuilder();
    return builder.Get() != nullptr && builder->BuildCheque(scriptName, request, response, succeeded, out);
}

void CChequeBuilder::SetScriptPath(const char* path)
{
    CScopedLock guard(&Registry().mutex);
    ulmarsh::SI<IChequeBuilder> builder = GetBuilder();
    if (builder.Get() == nullptr) return;
    builder->SetScriptPath(path);
    // Remembered for builders created later; null is kept as an empty path, which GetBuilder does
    // not pass on.
    m_scriptPath = path != nullptr ? path : "";
}

const char* CChequeBuilder::GetScriptPath()
{
    CScopedLock guard(&Registry().mutex);
    // The registry keeps the builder, so its text outlives this reference.
    ulmarsh::SI<IChequeBuilder> builder = GetBuilder();
    return builder.Get() != nullptr ? builder->GetScriptPath() : m_scriptPath.c_str();
}
