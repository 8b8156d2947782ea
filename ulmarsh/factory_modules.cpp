// Module loading of the factory: libraries named by the configuration,
// found in the framework library's own directory.
#include "factory.h"

#include "_log_client.h"
#include "common/dynamic_library.h"
#include "common/exception_boundary.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "module_interface.h"
#include "sys_object.h"

#include <dlfcn.h>

#include <cstring>
#include <set>

namespace ulmarsh {

namespace {

// Each module library must export this signature under the plain name query_interface, because the
// symbol found is cast without any check of its type.
typedef Interface* (*QueryInterfaceFunction)(const char* id);

// The module's own answer for id, with the reference query_interface gives
// (module objects do not count references), or NULL.
Interface* QueryModule(void* library, const char* id)
{
    auto query = reinterpret_cast<QueryInterfaceFunction>(GetLibrarySymbol(library, "query_interface"));
    return query != nullptr ? query(id) : nullptr;
}

// Names that would reach outside the module directory are not module names.
bool IsPlainModuleName(const std::string& name)
{
    // Refuses "a/b" and "../a", but also "a..b", since two dots in a row are enough. The empty
    // name passes.
    return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

void CFactory::SetModuleDirectory(const std::string& directory)
{
    Hold guard(*this);
    moduleDirectory = directory;
}

int CFactory::LoadComponents()
{
    // LoadModule takes the same lock again, so Hold has to allow nesting within one thread.
    Hold guard(*this);
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Загрузка компонентов");
    QOR_LOG_DBG("Путь к исполняемым файлам: %s", PrintableName(moduleDirectory).c_str());
    // The set drops repeated names and gives sorted order, not the order of the configuration. The
    // names are gathered before the first load, since a module is handed the factory and could
    // move the configuration cursor.
    std::set<std::string> names;
    if (rootNode->EnterConfigChild("module")) {
        do names.insert(rootNode->GetAttribute("name", ""));
        while (rootNode->NextConfigSibling("module"));
    }
    // A module that fails is logged by LoadModule and skipped; the others still load and the
    // result stays 0.
    for (const std::string& name : names) LoadModule(name.c_str());
    return 0;
}

int CFactory::UnloadComponents()
{
    Hold guard(*this);
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Выгрузка компонентов");
    while (!modules.empty()) {
        // A copy, because UnloadModule erases the entry that owns the key. That erase is also what
        // ends the loop.
        const std::string name = modules.begin()->first;
        QOR_LOG_INF("Выгрузка модуля %s", name.c_str());
        UnloadModule(name.c_str());
    }
    return 0;
}

bool CFactory::LoadModule(const char* moduleName)
{
    Hold guard(*this);
    const std::string name = TextOrEmpty(moduleName);
    QOR_LOG_INF("Загрузка модуля %s", name.c_str());
    if (!IsPlainModuleName(name)) {
        QOR_LOG_ERR("Недопустимое имя модуля %s", name.c_str());
        return false;
    }
    const std::string fileName = "lib" + name + ".so.1";
    char path[4096];
    // The 2 covers a separator and the terminating zero. With a directory of 4000 characters, a
    // file name of 94 just fits (4096) and one of 95 is refused.
    if (moduleDirectory.size() + fileName.size() + 2 > sizeof path) {
        QOR_LOG_ERR("Ошибка при загрузке библиотеки %s", "слишком длинный путь к модулю");
        return false;
    }
    std::strcpy(path, moduleDirectory.c_str());
    AppendPath(path, fileName.c_str());
    QOR_LOG_DBG("Загружаем библиотеку %s %s ", PrintableName(fileName).c_str(), PrintableName(path).c_str());

    void* library = OpenLibrary(path, RTLD_LAZY);
    if (library == nullptr) {
        QOR_LOG_ERR("Ошибка при загрузке библиотеки %s", GetDlErrorText().c_str());
        return false;
    }
    if (!InitModule(name, fileName, library)) {
        CloseLibrary(library);
        return false;
    }
    // A module loaded before keeps its first handle; this extra reference
    // to the library goes again.
    if (!modules.emplace(name, library).second) CloseLibrary(library);
    return true;
}

// Runs the module's registration and takes it back on failure, so that LoadModule can close the
// library. While RegisterClasses runs, moduleClasses points to added, the list of type ids to
// remove again.
bool CFactory::InitModule(const std::string& name, const std::string& fileName, void* library)
{
    SI<IModuleInit> init(QueryModule(library, IModuleInit::IID), true);
    if (init.Get() == nullptr) {
        QOR_LOG_ERR("Модуль %s не предоставляет интерфейс инициализации", PrintableName(fileName).c_str());
        return false;
    }

    std::vector<std::string> added;
    // The previous list is put back afterwards, so a module that loads another one during its
    // registration goes on with its own list.
    std::vector<std::string>* outer = moduleClasses;
    moduleClasses = &added;
    // Nothing may leave the module's code as an exception here.
    const int result = AtExceptionBoundary<>([&] { return init->RegisterClasses(this); },
                                             BoundaryHandlers{[](const auto&...) { return -1; }});
    // Reached even when the module throws, as the boundary turns the exception into -1. Otherwise
    // moduleClasses would keep pointing to a local that is gone.
    moduleClasses = outer;

    SI<IModuleInfo> info(init.Get());
    if (result < 0 || info.Get() == nullptr) {
        const char* reason =
            result < 0 ? TextOrEmpty(init->GetErrorText(result)) : "нет интерфейса ulmarsh::IModuleInfo";
        QOR_LOG_ERR("Ошибка при инициализации модуля %s (%d: %s)", PrintableName(fileName).c_str(), result, reason);
        // No creator may point into a library that is about to be closed.
        for (const std::string& typeId : added) classes.erase(typeId);
        // CreatorOf compares this number, so creators remembered in found configurations are
        // looked up again and not called in the closed library.
        ++classesGeneration;
        return false;
    }

    int major = 0;
    int minor = 0;
    info->GetVersion(&major, &minor);
    const char* date = info->GetBuildDate();
    QOR_LOG_INF("Модуль %s успешно загружен версия %d.%d.%d дата сборки %s", name.c_str(), major, minor,
                info->GetBuildNumber(), TextOrEmpty(date));
    return true;
}

// UnregisterClasses and the release of init run module code, so both come before the close. An
// unknown name counts as done. A failed close is logged, but the entry goes all the same.
int CFactory::UnloadModule(const char* moduleName)
{
    Hold guard(*this);
    const std::string name = TextOrEmpty(moduleName);
    auto it = modules.find(name);
    if (it == modules.end()) return 0;
    void* library = it->second;
    {
        // Released before the library's code goes.
        SI<IModuleInit> init(QueryModule(library, IModuleInit::IID), true);
        if (init.Get() != nullptr) init->UnregisterClasses(this);
    }
    if (!CloseLibrary(library))
        QOR_LOG_ERR("Ошибка при выгрузке библиотеки %s (%s)", name.c_str(), GetDlErrorText().c_str());
    modules.erase(name);
    return 0;
}

// The first answer serves to ask for the interface once more and is then released. The result
// belongs to the module's library and must not be used after UnloadModule.
IModuleInfo* CFactory::GetModuleInfo(const char* moduleName)
{
    Hold guard(*this);
    auto it = modules.find(TextOrEmpty(moduleName));
    if (it == modules.end()) return nullptr;
    Interface* module = QueryModule(it->second, IModuleInfo::IID);
    if (module == nullptr) return nullptr;
    auto* info = static_cast<IModuleInfo*>(module->QueryInterface(IModuleInfo::IID));
    module->Release();
    return info;
}

}  // namespace ulmarsh
