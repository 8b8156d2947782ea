#include "common/logging/log_config.h"

#include <log4cplus/configurator.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <unistd.h>

#include <cstdlib>

#include "common/date_time_text.h"
#include "common/dynamic_library.h"
#include "common/system_text.h"
#include "common/logging/file_appenders.h"
#include "common/logging/walked_log_directory.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/user_name.h"

namespace {

using log4cplus::helpers::Properties;

// Why the appender called name cannot be made as configured, "" when it
// can; *file is then the name it would have written to.
std::string CheckAppenderSettings(const Properties& appenders, const std::string& name, std::string* file)
{
    const FileAppenderClass* const fileClass = FindFileAppenderClass(appenders.getProperty(name));
    const std::string setting = name + ".";
    *file = appenders.getProperty(setting + "File");
    bool lock = false;
    const bool locked = appenders.getBool(lock, setting + "UseLockFile") && lock;
    if (fileClass == nullptr) {
        // Log4cplus would open the lock file by name.
        if (!locked) return "";
        *file = appenders.getProperty(setting + "LockFile", name);
        return "UseLockFile задан у appender'а, который не пишет в файл";
    }
    const std::string naming = appenders.getProperty(setting + fileClass->naming);
    if (naming.empty()) {
        *file = name;
        return std::string("не задан ") + fileClass->naming;
    }
    if (IsTimeBasedClass(*fileClass)) {
        // A date there would make a directory of its own each period: not
        // one that can be walked now.
        if (DirectoryOf(naming).find('%') != std::string::npos) {
            *file = naming;
            return "в имени директории есть подстановка";
        }
        if (!file->empty() && DirectoryOf(*file) != DirectoryOf(naming))
            return "File и FilenamePattern в разных директориях";
        if (file->empty()) *file = naming;
    }
    std::string lockFile = appenders.getProperty(setting + "LockFile");
    if (locked && lockFile.empty()) {
        if (appenders.getProperty(setting + "File").empty()) return "UseLockFile задан без LockFile и File";
        lockFile = appenders.getProperty(setting + "File") + ".lock";
    }
    // The appender walks there again and holds what it reaches; refused
    // here, it is left out before log4cplus makes anything of it.
    std::string problem;
    CWalkedLogDirectory directory;
    if (!directory.Open(DirectoryOf(naming), fileClass->directoryMode, &problem)) return problem;
    if (locked) {
        CWalkedLogDirectory lockDirectory;
        const int fd = lockDirectory.Open(DirectoryOf(lockFile), 01777, &problem)
                           ? lockDirectory.OpenFile(GetFileName(lockFile.c_str()), false, &problem)
                           : -1;
        if (fd < 0) {
            *file = lockFile;
            return problem;
        }
        close(fd);
    }
    return "";
}

// Makes the appender called name, checked already, the kit's own, with the
// lock file log4cplus would name after File.
void RewriteAppenderSettings(Properties* properties, const std::string& name)
{
    const std::string key = "appender." + name;
    const FileAppenderClass* const fileClass = FindFileAppenderClass(properties->getProperty(key));
    if (fileClass == nullptr) return;
    properties->setProperty(key, fileClass->ownName);
    bool lock = false;
    if (properties->getBool(lock, key + ".UseLockFile") && lock && properties->getProperty(key + ".LockFile").empty())
        properties->setProperty(key + ".LockFile", properties->getProperty(key + ".File") + ".lock");
}

// Refuses the appender called name: a null appender takes its place, and
// why is said once the root logger has its appenders.
void Refuse(Properties* properties, const std::string& name, const std::string& file, const std::string& problem)
{
    properties->setProperty("appender." + name, "log4cplus::NullAppender");
    const std::string line = LogFileRefusal(PrintableName(file), problem);
    // Log4cplus's own log (standard error) says it too, for a host left with
    // no log at all.
    log4cplus::helpers::getLogLog().error(line);
    KeepForRootLogger(log4cplus::ERROR_LOG_LEVEL, line);
}

// The configurator sees the properties with their values filled: each
// appender is checked, and refused or rewritten, before the appenders are
// made.
class CKitConfigurator : public log4cplus::PropertyConfigurator
{
public:
    explicit CKitConfigurator(const Properties& properties)
        : PropertyConfigurator(properties, log4cplus::Logger::getDefaultHierarchy(), fShadowEnvironment)
    {
    }

    void configure() override
    {
        std::string registering;
        const bool registered = RegisterOwnFileAppenders(&registering);
        const Properties appenders = properties.getPropertySubset("appender.");
        for (const log4cplus::tstring& name : appenders.propertyNames()) {
            if (name.find('.') != log4cplus::tstring::npos) continue;  // a setting of an appender, not an appender
            std::string file;
            std::string problem = CheckAppenderSettings(appenders, name, &file);
            if (problem.empty() && !registered && FindFileAppenderClass(appenders.getProperty(name)) != nullptr)
                problem = registering;
            if (problem.empty())
                RewriteAppenderSettings(&properties, name);
            else
                Refuse(&properties, name, file, problem);
        }
        PropertyConfigurator::configure();
        SayKeptOnRootLogger();
    }
};

// Log4cplus closes what is still configured from its own static
// destructors, after its per-thread data is gone, and a file appender that
// rolls over as it closes then crashes the process as it ends. Its
// Initializer would close them in time, but once its count of holders falls
// to nothing log4cplus cannot be initialised again (a new Initializer ends
// the process), and log4cplus stays loaded when the module that held one is
// unloaded: a host that unloads and loads the kit again would die. So
// log4cplus is initialised once, and its appenders are closed by this exit
// handler, registered after log4cplus's statics and so run before they go.
extern "C" void CloseLogAppendersAtExit()
{
    log4cplus::Logger::shutdown();
}

// The handler is this module's code: the module stays loaded to the end,
// as it does anyway for the kit's appenders (RegisterOwnFileAppenders).
bool CloseAppendersAtExit()
{
    log4cplus::initialize();
    return KeepModuleLoaded(reinterpret_cast<const void*>(&CloseLogAppendersAtExit)) &&
           std::atexit(&CloseLogAppendersAtExit) == 0;
}

}  // namespace

bool PrepareLogFile(const std::string& path, std::string* problem)
{
    CWalkedLogDirectory directory;
    if (!directory.Open(DirectoryOf(path), 01777, problem)) return false;
    const int fd = directory.OpenFile(GetFileName(path.c_str()), false, problem);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::string LogFileRefusal(const std::string& file, const std::string& problem)
{
    // The system's text in the problem comes in the locale's character set.
    return "Файл журнала " + file + " не используется: " + problem;
}

void LogOnRoot(log4cplus::LogLevel level, const std::string& line)
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    if (line.empty() || !root.isEnabledFor(level) || root.getAllAppenders().empty()) return;
    // An event of its own: Logger::log fills the thread's one event, which
    // the appender that logs this may still be handing to others.
    root.forcedLog(log4cplus::spi::InternalLoggingEvent(root.getName(), level, line, __FILE__, __LINE__));
}

void ApplyLogSettings(const log4cplus::helpers::Properties& properties)
{
    static const bool closedAtExit = CloseAppendersAtExit();
    static_cast<void>(closedAtExit);
    log4cplus::helpers::Properties withDay(properties);
    withDay.setProperty("Day", LocalDateTime14Now().substr(2, 6));
    withDay.setProperty("User", EffectiveUserName());
    CKitConfigurator(withDay).configure();
}
