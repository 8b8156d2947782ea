#include "framework_module.h"

#include "common/dynamic_library.h"
#include "compaund_xml.h"
#include "env_vars_file.h"
#include "factory.h"
#include "root_log.h"

#include <cerrno>
#include <cstring>

namespace ulmarsh {

namespace {

// The factory's environment: the profile directory, then every attribute of
// env_vars.xml (which may replace it).
void LoadEnvironment(IFactory* factory, const CEnvVarsFile& file, const char* profileDir)
{
    QOR_LOG_ROOT(LOG_INF, "Загрузка конфигурации env_vars.xml");
    SI<IObject> object(factory);
    object->SetEnvVar("profile", profileDir);
    CEnvVarsFile::Variables vars;
    file.ReadVariables(vars);
    for (const auto& var : vars) object->SetEnvVar(var.first.c_str(), var.second.c_str());
}

}  // namespace

Interface* CFrameworkModule::QueryInterface(const char* id)
{
    if (id != nullptr && std::strcmp(id, IFrameworkInit::IID) == 0) return static_cast<IFrameworkInit*>(this);
    return CModule::QueryInterface(id);
}

IFactory* CFrameworkModule::InitFramework(const char* configText, const char* defaultEnvText, const char* profileName,
                                          const char* profileDir)
{
    if (configText == nullptr || defaultEnvText == nullptr || profileName == nullptr || profileDir == nullptr)
        return nullptr;
    // Nothing may leave the library as an exception: the host sees NULL.
    IFactory* factory = nullptr;
    int systemError = 0;
    AtExceptionBoundary<>(
        [&] {
            factory = Bootstrap(configText, defaultEnvText, profileName, profileDir, systemError);
            return 0;
        },
        UfoLogged());
    // Set last: the logging on the way out may change errno.
    if (factory == nullptr) errno = systemError;
    return factory;
}

IFactory* CFrameworkModule::Bootstrap(const char* configText, const char* defaultEnvText, const char* profileName,
                                      const char* profileDir, int& systemError)
{
    const CEnvVarsFile envFile(profileName);
    if (!envFile.Prepare(defaultEnvText, &systemError)) return nullptr;

    CCompaundXml config(profileDir);
    config.Parse(configText);
    if (config.Error() || config.RootElement() == nullptr) {
        QOR_LOG_ROOT(LOG_ERR,
                     FormatText("Ошибка загрузки конфигурации приложения: ErrorID: %d [ %s ]  at col: %d row: %d",
                                config.ErrorId(), config.ErrorDesc(), config.ErrorCol(), config.ErrorRow()));
        return nullptr;
    }

    IFactory* result = CFactory::Build(config.RootElement(), GetModuleDirectory(nullptr, nullptr));
    LoadEnvironment(result, envFile, profileDir);
    return result;
}

}  // namespace ulmarsh
