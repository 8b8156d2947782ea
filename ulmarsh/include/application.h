// CWYRApplication: how a host program that is not a module starts the
// framework library, creates objects by configured name and shuts it down.
//
// Header code: each host compiles its own copy, so each holds its own single
// application object. The host also links one unit defining the built-in
// texts below.
#pragma once

#include <dlfcn.h>

#include <log4cplus/helpers/property.h>
#include <log4cplus/logger.h>

#include <cerrno>
#include <string>

#include "common/logging/WYRLogLevels.h"
#include "common/config_file.h"
#include "common/dynamic_library.h"
#include "common/logging/log_config.h"
#include "common/linux/Mutex.h"
#include "common/linux/ScopedLock.h"
#include "common/path_utils.h"
#include "common/user_name.h"
#include "factory_interface.h"
#include "framework_init_interface.h"
#include "log_levels.h"
#include "log_message.h"
#include "qor_paths.h"

// The application configuration ("WYR_Config") and the environment defaults
// ("EnvVars") that AddRef boots the framework with.
extern const char* const szDefaultAppConfig;
extern const char* const szDefaultEnvVars;

namespace ulmarsh {

class CWYRApplication
{
public:
    // Host error codes of Init.
    static constexpr int kErrNoFramework = -529;
    static constexpr int kErrNoFrameworkEntry = -528;
    static constexpr int kErrNoFactory = IFrameworkInit::kErrNoFactory;
    static constexpr const char* kFrameworkLibrary = "libulmarsh.so.1";

    // profileName names the profile ("/etc/<profile>/..." settings and its
    // directory under VAR), programName the ".logconf" file; the framework is
    // loaded from frameworkDirectory, or when it is empty by its name through
    // the loader's search path (the program's run path). Registers itself as
    // the process's application unless one is registered already.
    CWYRApplication(const char* profileName, const char* programName,
                    const std::string& frameworkDirectory = std::string())
        : m_profileName(profileName),
          m_programName(programName),
          m_frameworkDirectory(frameworkDirectory),
          m_library(nullptr),
          m_framework(nullptr),
          m_factory(nullptr),
          m_configureLogging(1),
          m_refCount(0)
    {
        instance(this);
    }
    CWYRApplication(const CWYRApplication&) = delete;
    CWYRApplication& operator=(const CWYRApplication&) = delete;

    // With NULL: the registered application or NULL. Otherwise registers app
    // when none is, and returns the registered one (the first one wins; a
    // later one is logged at ERR on the root logger).
    static CWYRApplication* instance(CWYRApplication* app)
    {
        static CWYRApplication* pSingleApp = nullptr;
        if (app != nullptr) {
            if (pSingleApp == nullptr)
                pSingleApp = app;
            else if (pSingleApp != app)
                CLogMessage(log4cplus::Logger::getRoot(), LOG_ERR, __FILE__, __LINE__)
                    .Log("Только один объект приложения может существовать одновременно");
        }
        return pSingleApp;
    }

    // The first reference boots the framework with the built-in texts. A
    // failed boot leaves the application without a factory (CreateObject then
    // gives NULL); the reference is counted all the same, and BootResult
    // tells what failed.
    void AddRef()
    {
        CScopedLock lock(&m_mutex);
        if (++m_refCount <= 1) m_bootResult = Init(szDefaultAppConfig, szDefaultEnvVars);
    }

    // Init's result at the last boot by AddRef: 0, or the failure's code.
    int BootResult() const { return m_bootResult; }
    // Why the last Init failed, as its ERR line says it (for -522 with the
    // framework's own reason: the settings file and the system's or the
    // parser's reason); empty after a success.
    const std::string& BootFailure() const { return m_bootFailure; }

    // The last reference shuts the framework down.
    void Release()
    {
        CScopedLock lock(&m_mutex);
        if (--m_refCount == 0) Shutdown();
    }

    // Loads the framework, boots it with configText and envText under this
    // profile and runs the factory's Init. 0, -529 (library not loaded), -528
    // (no query_interface or no bootstrap interface), -522 (no factory) or
    // the factory's negative Init result; after a failure nothing is held.
    int Init(const char* configText, const char* envText)
    {
        std::string profile;
        std::string refused;
        // Nothing of a refused file is taken: not even where the profile is.
        if (GetVarLibDirectory(m_profileName.c_str(), profile, &refused) != 0) return Fail(kErrNoFactory, refused);
        MakeProfileRoot(profile);
        m_profilePath = profile;
        m_appPath = GetModuleDirectory(nullptr, nullptr);
        ConfigureLogging();

        m_logger = log4cplus::Logger::getInstance("application");
        m_hasLogger = true;
        Log(LOG_INF, "Инициализация приложения ");
        Log(LOG_INF, ("Profile path :" + m_profilePath).c_str());
        Log(LOG_INF, ("Application path :" + m_appPath).c_str());
        Log(LOG_DBG, (std::string("Application config :") + configText).c_str());

        if (m_library != nullptr) Shutdown();
        m_bootFailure.clear();
        std::string loadFailure;
        m_library = LoadFramework(&loadFailure);
        if (m_library == nullptr) return Fail(kErrNoFramework, loadFailure, true);

        typedef Interface* (*QueryInterface)(const char* id);
        auto query = reinterpret_cast<QueryInterface>(dlsym(m_library, "query_interface"));
        if (query == nullptr)
            return Fail(kErrNoFrameworkEntry, "В библиотеке ulmarsh отсутвтует функция query_interface");
        Log(LOG_DBG, "query_interface получен");
        m_framework = static_cast<IFrameworkInit*>(query(IFrameworkInit::IID));
        if (m_framework == nullptr)
            return Fail(kErrNoFrameworkEntry,
                        std::string("Библиотеке ulmarsh неподдерживает интерфейс ") + IFrameworkInit::IID);
        Log(LOG_DBG, (std::string("интерфейс: ") + IFrameworkInit::IID + " получен").c_str());

        m_factory = m_framework->InitFramework(configText, envText, m_profileName.c_str(), m_profilePath.c_str());
        if (m_factory == nullptr) {
            // The framework's reason, which its own ERR line gave on the root logger.
            const char* reason = m_framework->GetLastErrorText(kErrNoFactory);
            std::string failure = "Ошибка при создании фабрики";
            if (reason != nullptr && *reason != '\0') failure += std::string(": ") + reason;
            return Fail(kErrNoFactory, failure);
        }
        Log(LOG_DBG, "фабрика создана");
        const int result = m_factory->Init();
        if (result < 0) return Fail(result, "Ошибка инициализации приложения: " + std::to_string(result));
        Log(LOG_INF, "Инициализация приложения успешна !");
        return 0;
    }

    // The configured object name under the factory as interfaceId, with one
    // reference for the caller; NULL when there is no factory or it is not
    // created. The caller must hold a reference on the application.
    Interface* CreateObject(const char* name, const char* interfaceId)
    {
        if (m_factory == nullptr) return nullptr;
        Log(LOG_INF, (std::string("Создание объекта: ") + name + " interface: " + interfaceId).c_str());
        Interface* object = m_factory->CreateObject(name, interfaceId, nullptr);
        if (object != nullptr)
            Log(LOG_INF, "Объект успешно создан");
        else
            Log(LOG_ERR, "Ошибка при создании объекта");
        return object;
    }

    // Releases object, then the application's reference that came with it.
    // Nothing for NULL.
    void ReleaseObject(Interface* object)
    {
        if (object == nullptr) return;
        object->Release();
        Release();
    }

    // Shuts the factory down and lets go of what Init took; logs its four
    // lines whatever is held.
    void Shutdown()
    {
        Log(LOG_INF, "Завершение работы приложения ");
        if (m_factory != nullptr) {
            m_factory->Shutdown();
            m_factory->Release();
            m_factory = nullptr;
        }
        Log(LOG_INF, "Завершение работы приложения step 1");
        if (m_framework != nullptr) {
            m_framework->Release();
            m_framework = nullptr;
        }
        Log(LOG_INF, "Завершение работы приложения step 2");
        if (m_library != nullptr) {
            dlclose(m_library);
            m_library = nullptr;
        }
        Log(LOG_INF, "Завершение работы приложения выполнено");
    }

    // Opens the framework library from the framework directory, or through
    // the loader's search path (the host's run path); its handle, or NULL
    // with *failure (when given) the ERR line saying why.
    void* LoadFramework(std::string* failure = nullptr)
    {
        const std::string path =
            m_frameworkDirectory.empty() ? kFrameworkLibrary : m_frameworkDirectory + "/" + kFrameworkLibrary;
        Log(LOG_INF, ("Загрузка библиотеки: " + path).c_str());
        void* library = dlopen(path.c_str(), RTLD_LAZY);
        if (library != nullptr) {
            Log(LOG_INF, "Загрузка успешна!");
        } else {
            const std::string text = "Ошибка при загрузке: " + GetDlErrorText();
            Log(LOG_ERR, text.c_str());
            if (failure != nullptr) *failure = text;
        }
        return library;
    }

    const std::string& GetProfilePath() const { return m_profilePath; }
    // Whether the framework is booted (a factory is held).
    bool IsInitialized() const { return m_factory != nullptr; }

private:
    // Configures log4cplus from "<sysconf>/<profile>/<program>.logconf" once
    // per application, with ProfilePath set to the profile directory and
    // UserLogPath to the user's own log directory in its "log"; the
    // program's day log there stands in for an appender the file leaves
    // unmade. No terminal is known yet: while root has not made the user's
    // directory, its lines go to standard error.
    void ConfigureLogging()
    {
        if (!m_configureLogging) return;
        CWYRLogLevels::Init();
        // The program's day log, as its example settings name it.
        // No terminal's lock is held yet: what the settings find in a
        // terminal's tree stays as it is.
        const LogSettingsSource source{
            std::string(QOR_SYSCONFDIR) + "/" + m_profileName + "/" + m_programName + ".logconf",
            "${UserLogPath}%d{yyMMdd}." + m_programName + ".${User}.log",
            m_profilePath + "log/" + EffectiveUserName() + "/",
            "",
            m_profilePath,
            ""};
        log4cplus::helpers::Properties properties = ReadLogSettings(source);
        properties.setProperty("ProfilePath", m_profilePath);
        // Root's, as the profile root: only root makes the users' own in it.
        MakeDirectories(m_profilePath + "log", 0755);
        ApplyLogSettings(properties, source);
        m_configureLogging = 0;
    }

    // Logs failure at ERR unless it is logged already, keeps it for
    // BootFailure and lets go of what Init took.
    int Fail(int code, const std::string& failure, bool logged = false)
    {
        if (!logged) Log(LOG_ERR, failure.c_str());
        m_bootFailure = failure;
        Shutdown();
        return code;
    }

    // Nothing is logged before the first Init takes the logger.
    void Log(int level, const char* text)
    {
        if (m_hasLogger) CLogMessage(m_logger, level, __FILE__, __LINE__).Log(text);
    }

    std::string m_profileName;
    std::string m_programName;
    std::string m_frameworkDirectory;
    std::string m_profilePath;
    std::string m_appPath;
    log4cplus::Logger m_logger;
    bool m_hasLogger = false;
    void* m_library;
    IFrameworkInit* m_framework;
    IFactory* m_factory;
    int m_configureLogging;
    int m_refCount;
    int m_bootResult = 0;
    std::string m_bootFailure;
    CMutex m_mutex;
};

}  // namespace ulmarsh
