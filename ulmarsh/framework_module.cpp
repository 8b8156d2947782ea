#include "framework_module.h"

#include "common/dynamic_library.h"
#include "compaund_xml.h"
#include "env_vars_file.h"
#include "factory.h"
#include "placeholders.h"
#include "root_log.h"

#include <cstring>
#include <string>
#include <vector>

namespace ulmarsh {

namespace {

// The names of the variables configText refers to ("{name}", "{name:default}").
std::vector<std::string> ReferencedVariables(const char* configText)
{
    std::vector<std::string> names;
    SubstitutePlaceholders(configText, [&](const std::string& name, const std::string&) {
        names.push_back(name);
        return std::string();
    });
    return names;
}

// The factory's environment: the profile directory, then every attribute of
// env_vars.xml (which may replace it), each one the kit does not know said.
// false, with failure saying why, when the file does not load: a start
// never goes on without its settings.
bool LoadEnvironment(IFactory* factory, const CEnvVarsFile& file, const char* profileDir, const char* configText,
                     const char* defaultEnvText, std::string& failure)
{
    QOR_LOG_ROOT(LOG_INF, "Загрузка конфигурации env_vars.xml");
    SI<IObject> object(factory);
    object->SetEnvVar("profile", profileDir);
    CEnvVarsFile::Variables vars;
    if (!file.ReadVariables(vars, &failure)) return false;
    for (const auto& var : vars) object->SetEnvVar(var.first.c_str(), var.second.c_str());
    file.WarnUnknownVariables(vars, defaultEnvText, ReferencedVariables(configText));
    return true;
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
    std::string failure;
    AtExceptionBoundary<>(
        [&] {
            factory = Bootstrap(configText, defaultEnvText, profileName, profileDir, failure);
            return 0;
        },
        UfoLogged(&failure));
    std::lock_guard<std::mutex> lock(m_failureMutex);
    m_failure = failure;
    return factory;
}

const char* CFrameworkModule::GetLastErrorText(int code)
{
    if (code != kErrNoFactory) return nullptr;
    std::lock_guard<std::mutex> lock(m_failureMutex);
    return m_failure.c_str();
}

IFactory* CFrameworkModule::Bootstrap(const char* configText, const char* defaultEnvText, const char* profileName,
                                      const char* profileDir, std::string& failure)
{
    const CEnvVarsFile envFile(profileName);
    if (!envFile.Prepare(defaultEnvText, &failure)) return nullptr;

    CCompaundXml config(profileDir);
    config.Parse(configText);
    if (config.Error() || config.RootElement() == nullptr) {
        failure = FormatText("Ошибка загрузки конфигурации приложения: ErrorID: %d [ %s ]  at col: %d row: %d",
                             config.ErrorId(), config.ErrorDesc(), config.ErrorCol(), config.ErrorRow());
        QOR_LOG_ROOT(LOG_ERR, failure);
        return nullptr;
    }

    IFactory* result = CFactory::Build(config.RootElement(), GetModuleDirectory(nullptr, nullptr));
    if (!LoadEnvironment(result, envFile, profileDir, configText, defaultEnvText, failure)) {
        result->Release();
        return nullptr;
    }
    return result;
}

}  // namespace ulmarsh
