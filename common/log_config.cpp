#include "common/log_config.h"

#include <fcntl.h>
#include <log4cplus/configurator.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/date_time_text.h"
#include "common/directory_walk.h"
#include "common/dynamic_library.h"
#include "common/file_owner.h"
#include "common/system_text.h"
#include "common/path_utils.h"
#include "common/rolling_log_files.h"

// The C++ runtime's exit registration: with no module handle, the handler
// runs at the process's end only, never when a module is unloaded.
extern "C" int __cxa_atexit(void (*handler)(void*), void* argument, void* module);

namespace {

// The appender settings that name a file log4cplus opens.
const char* const kFileSettings[] = {"File", "LockFile"};

const char kTimeBasedAppender[] = "log4cplus::TimeBasedRollingFileAppender";

// A rolling appender's directory the kit makes is its user's alone.
const mode_t kRollingDirectoryMode = 0755;

// Whether the directory a rolling appender names files in is safe: reached
// by the walk (made when missing), and either sticky, so that no other user
// can replace a file of the kit's there, or writable by no one but its
// owner, the effective user or root. In any other directory another user
// could swap a file for their own between two of log4cplus's steps.
bool IsOwnRollingDirectory(const std::string& directory, std::string* problem)
{
    std::string why;
    const int fd = MakeOwnDirectory(directory, kRollingDirectoryMode, &why);
    if (fd < 0) {
        *problem = "директория " + why;
        return false;
    }
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    const int error = errno;
    close(fd);
    if (!known) {
        *problem = "директория " + directory + " недоступна (" + ErrnoText(error) + ")";
        return false;
    }
    if ((info.st_mode & S_ISVTX) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    *problem = "директория " + directory + " открыта для записи другим пользователям без бита sticky, а файлы " +
               "журнала с ротацией создаются в ней по имени (" + OwnerAndMode(info) + ")";
    return false;
}

// The configurator sees the properties with their values filled; each unsafe
// file's appender is swapped for a null one before the appenders are made.
class CSafeFileConfigurator : public log4cplus::PropertyConfigurator
{
public:
    explicit CSafeFileConfigurator(const log4cplus::helpers::Properties& properties)
        : PropertyConfigurator(properties, log4cplus::Logger::getDefaultHierarchy(), fShadowEnvironment)
    {
    }

    void configure() override
    {
        std::vector<std::pair<std::string, std::string>> refused;
        const log4cplus::helpers::Properties appenders = properties.getPropertySubset("appender.");
        for (const log4cplus::tstring& name : appenders.propertyNames()) {
            if (name.find('.') != log4cplus::tstring::npos) continue;  // a setting of an appender, not an appender
            std::string file, problem;
            if (!IsSafeAppender(appenders, name, &file, &problem)) {
                properties.setProperty("appender." + name, "log4cplus::NullAppender");
                refused.emplace_back(file, problem);
            }
        }
        PropertyConfigurator::configure();
        // Log4cplus's own log (standard error) says it too, for a host left
        // with no log at all.
        for (const auto& file : refused) {
            const std::string line = LogFileRefusal(file.first, file.second);
            log4cplus::helpers::getLogLog().error(line);
            LogErrOnRoot(line);
        }
    }

private:
    // Whether the appender called name may be made as configured; otherwise
    // *file is the name it would have written to and *problem says why.
    bool IsSafeAppender(const log4cplus::helpers::Properties& appenders, const log4cplus::tstring& name,
                        std::string* file, std::string* problem)
    {
        const log4cplus::tstring appenderClass = appenders.getProperty(name);
        const char* const ownRolling = OwnRollingClass(appenderClass);
        if (ownRolling != nullptr && !IsSafeRolling(appenders, name, ownRolling, file, problem)) return false;
        // Log4cplus would name the lock file after File, unchecked.
        bool lock = false;
        if (appenders.getBool(lock, name + ".UseLockFile") && lock &&
            appenders.getProperty(name + ".LockFile").empty()) {
            *file = appenders.getProperty(name + ".File");
            if (file->empty()) {
                // Log4cplus would open nothing either.
                *file = appenders.getProperty(name + ".FilenamePattern", name);
                *problem = "UseLockFile задан без LockFile и File";
                return false;
            }
            properties.setProperty("appender." + name + ".LockFile", *file + ".lock");
        }
        // A rolling appender takes its File itself, each time it opens it.
        for (const char* setting : kFileSettings) {
            if (ownRolling != nullptr && std::strcmp(setting, "File") == 0) continue;
            *file = properties.getProperty("appender." + name + "." + setting);
            if (!file->empty() && !PrepareLogFile(*file, problem)) return false;
        }
        return true;
    }

    // Whether the rolling appender called name may be made, as the kit's
    // version ownClass; otherwise *file and *problem as IsSafeAppender's.
    bool IsSafeRolling(const log4cplus::helpers::Properties& appenders, const log4cplus::tstring& name,
                       const char* ownClass, std::string* file, std::string* problem)
    {
        const bool timeBased = std::strcmp(ownClass, OwnRollingClass(kTimeBasedAppender)) == 0;
        // Log4cplus would open nothing without it.
        const std::string naming = timeBased ? "FilenamePattern" : "File";
        if (appenders.getProperty(name + "." + naming).empty()) {
            *file = name;
            *problem = "не задан " + naming;
            return false;
        }
        *file = appenders.getProperty(name + ".File");
        if (!file->empty() && !IsOwnRollingDirectory(DirectoryOf(*file), problem)) return false;
        if (timeBased) {
            *file = appenders.getProperty(name + ".FilenamePattern");
            const std::string directory = DirectoryOf(*file);
            // A date there would make a directory of its own each period:
            // not one that can be walked now.
            if (directory.find('%') != std::string::npos) {
                *problem = "в имени директории есть подстановка";
                return false;
            }
            if (!IsOwnRollingDirectory(directory, problem)) return false;
            // Log4cplus 2.0 rolls the file over when it is closed, even at
            // the process's end: without File it then opens the period's
            // file anew, empty, and the run's lines are gone.
            if (!appenders.exists(name + ".RollOnClose"))
                properties.setProperty("appender." + name + ".RollOnClose", "false");
        }
        if (!RegisterOwnRollingClasses(problem)) return false;
        properties.setProperty("appender." + name, ownClass);
        return true;
    }
};

// Log4cplus closes what is still configured from its own static
// destructors, after its per-thread data is gone, and a rolling appender
// then crashes the process as it ends. Its Initializer would close them in
// time, but once its count of holders falls to nothing log4cplus cannot be
// initialised again (a new Initializer ends the process), and log4cplus
// stays loaded when the module that held one is unloaded: a host that
// unloads and loads the kit again would die. So log4cplus is initialised
// once, kept loaded, and its appenders are closed by an exit handler that
// runs before its statics go (handlers run last registered first) and lies
// in log4cplus itself, which no unloading of the kit's modules can take
// away.
bool CloseAppendersAtExit()
{
    log4cplus::initialize();
    void (*const shutdown)() = &log4cplus::Logger::shutdown;
    if (!KeepModuleLoaded(reinterpret_cast<const void*>(shutdown))) return false;
    // Called with one argument it ignores, as every x86 calling convention
    // allows; no module's code is left to run at the end.
    return __cxa_atexit(reinterpret_cast<void (*)(void*)>(shutdown), nullptr, nullptr) == 0;
}

}  // namespace

bool PrepareLogFile(const std::string& path, std::string* problem)
{
    std::string why;
    const int directory = MakeOwnDirectory(DirectoryOf(path), 01777, &why);
    if (directory < 0) {
        *problem = "директория " + why;
        return false;
    }
    const std::string name = GetFileName(path.c_str());
    // A new file is ours, readable by no one else (it holds what the centre
    // says of a card holder) and, in a sticky directory, stays where it is
    // until log4cplus opens it.
    int fd = openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // The umask may have taken bits away, never added them: 0600 is exact.
        fchmod(fd, 0600);
        close(fd);
        close(directory);
        return true;
    }
    if (errno != EEXIST) {
        *problem = ErrnoText(errno);
        close(directory);
        return false;
    }
    // O_PATH reads the entry itself: a link, a FIFO, a file of any mode.
    fd = openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    const bool known = fd >= 0 && fstat(fd, &info) == 0;
    const int error = errno;
    if (fd >= 0) close(fd);
    close(directory);
    if (known) return IsOwnRegularFile(info, problem);
    *problem = ErrnoText(error);
    return false;
}

std::string LogFileRefusal(const std::string& file, const std::string& problem)
{
    return "Файл журнала " + file + " не используется: " + problem;
}

void LogErrOnRoot(const std::string& line)
{
    // The system's ERR is log4cplus's ERROR level.
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    if (line.empty() || !root.isEnabledFor(log4cplus::ERROR_LOG_LEVEL) || root.getAllAppenders().empty()) return;
    // An event of its own: Logger::log fills the thread's one event, which
    // the appender that logs this may still be handing to others.
    root.forcedLog(
        log4cplus::spi::InternalLoggingEvent(root.getName(), log4cplus::ERROR_LOG_LEVEL, line, __FILE__, __LINE__));
}

void ApplyLogSettings(const log4cplus::helpers::Properties& properties)
{
    static const bool closedAtExit = CloseAppendersAtExit();
    static_cast<void>(closedAtExit);
    log4cplus::helpers::Properties withDay(properties);
    withDay.setProperty("Day", LocalDateTime14Now().substr(2, 6));
    CSafeFileConfigurator(withDay).configure();
}
