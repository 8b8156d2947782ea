// CChequeBuilder: the core's cheque-builder manager over the script module.
#pragma once

#include <string>

#include "cheque_builder_interface.h"
#include "interface_impl.h"
#include "module_loader_interface.h"
#include "object_ex.h"
#include "smart_interface.h"

// Loads the script module "plinth" through the factory's module loader when a
// manager first needs it, keeps one script builder (its configured child
// "ChequeBuilder") per manager, forwards IChequeBuilder to it, reloads the
// module when its memory use exceeds MemoryLimit and unloads it when the last
// builder is gone. Every operation of every manager holds one process-wide
// recursive mutex, so cheque scripts never run at the same time.
class CChequeBuilder : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<IChequeBuilder>
{
public:
    static constexpr const char* TypeId = "8BF63749-2A93-4bd3-9593-1428FC6E5F08";

    explicit CChequeBuilder(ulmarsh::ISysObject* node);
    ~CChequeBuilder() override;

    // Reads "MemoryLimit" (default 10485760 bytes).
    int OnCreate() override;
    // Drops this manager's builder, then checks the module once more (which
    // unloads it after the last builder).
    void OnDestroy() override;

    // The builder's answer; false when there is no builder.
    bool BuildCheque(const char* scriptName, ulmarsh::Interface* request, ulmarsh::Interface* response, bool succeeded,
                     ulmarsh::IString* out) override;
    // Given to the builder and remembered for builders made later; without a
    // builder nothing happens and the path is not remembered.
    void SetScriptPath(const char* path) override;
    // The builder's path, or the remembered one without a builder.
    const char* GetScriptPath() override;

private:
    // Loads, reloads or unloads the module as the registry's state asks.
    // Runs with the registry mutex held.
    void CheckScriptModule();
    // This manager's builder (made when missing), or empty. Runs with the
    // registry mutex held.
    ulmarsh::SI<IChequeBuilder> GetBuilder();
    // LoadModule("plinth") with its log line; marks the module loaded.
    void LoadScriptModule(ulmarsh::IModuleLoader* loader);

    int m_memoryLimit;
    std::string m_scriptPath;
};
