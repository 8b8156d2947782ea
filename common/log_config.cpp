#include "common/log_config.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <log4cplus/configurator.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/date_time_text.h"
#include "common/directory_walk.h"
#include "common/file_owner.h"
#include "common/locale_text.h"
#include "common/log_heard.h"
#include "common/path_utils.h"

// The C++ runtime's exit registration: with no module handle, the handler
// runs at the process's end only, never when a module is unloaded.
extern "C" int __cxa_atexit(void (*handler)(void*), void* argument, void* module);

namespace {

// The appender settings that name a file log4cplus opens.
const char* const kFileSettings[] = {"File", "LockFile"};

// The appenders that open or rename files by name long after they are
// configured: at each rollover, or under names made from FilenamePattern.
const char kTimeBasedAppender[] = "log4cplus::TimeBasedRollingFileAppender";
const char* const kRollingAppenders[] = {"log4cplus::RollingFileAppender", "log4cplus::DailyRollingFileAppender",
                                         kTimeBasedAppender};

// A rolling appender's directory the kit makes is its user's alone: one
// others may write is refused.
const mode_t kRollingDirectoryMode = 0755;

bool IsRolling(const log4cplus::tstring& appenderClass)
{
    return std::find(std::begin(kRollingAppenders), std::end(kRollingAppenders), appenderClass) !=
           std::end(kRollingAppenders);
}

// Whether the directory a rolling appender names files in is safe: reached
// by the walk (made when missing) and writable by no one but its owner, the
// effective user or root. Another user could make a name of the next
// rollover there first, and log4cplus would write into their file.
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
        *problem = "директория " + directory + " недоступна (" + std::strerror(error) + ")";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    *problem = "директория " + directory + " открыта для записи другим пользователям, а файлы журнала с " +
               "ротацией создаются в ней по имени (" + OwnerAndMode(info) + ")";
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
                refused.emplace_back(file, LocaleTextToUtf8(problem));
            }
        }
        PropertyConfigurator::configure();
        // The system's ERR is log4cplus's ERROR level; log4cplus's own log
        // (standard error) says it too, for a host left with no log at all.
        const log4cplus::Logger root = log4cplus::Logger::getRoot();
        for (const auto& file : refused) {
            const std::string line = "Файл журнала " + file.first + " не используется: " + file.second;
            log4cplus::helpers::getLogLog().error(line);
            if (IsHeard(root, log4cplus::ERROR_LOG_LEVEL))
                root.log(log4cplus::ERROR_LOG_LEVEL, line, __FILE__, __LINE__);
        }
    }

private:
    // Whether the appender called name may be made as configured; otherwise
    // *file is the name it would have written to and *problem says why.
    bool IsSafeAppender(const log4cplus::helpers::Properties& appenders, const log4cplus::tstring& name,
                        std::string* file, std::string* problem)
    {
        const log4cplus::tstring appenderClass = appenders.getProperty(name);
        if (IsRolling(appenderClass)) {
            *file = appenders.getProperty(name + ".File");
            if (!file->empty() && !IsOwnRollingDirectory(DirectoryOf(*file), problem)) return false;
        }
        if (appenderClass == kTimeBasedAppender) {
            // Log4cplus's own default pattern when none is given.
            *file = appenders.getProperty(name + ".FilenamePattern", "%d.log");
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
        for (const char* setting : kFileSettings) {
            *file = appenders.getProperty(name + "." + setting);
            if (!file->empty() && !PrepareLogFile(*file, problem)) return false;
        }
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
    Dl_info library;
    if (dladdr(reinterpret_cast<void*>(shutdown), &library) == 0 || library.dli_fname == nullptr ||
        dlopen(library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr)
        return false;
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
        close(fd);
        close(directory);
        return true;
    }
    if (errno != EEXIST) {
        *problem = std::strerror(errno);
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
    *problem = std::strerror(error);
    return false;
}

void ApplyLogSettings(const log4cplus::helpers::Properties& properties)
{
    static const bool closedAtExit = CloseAppendersAtExit();
    static_cast<void>(closedAtExit);
    log4cplus::helpers::Properties withDay(properties);
    withDay.setProperty("Day", LocalDateTime14Now().substr(2, 6));
    CSafeFileConfigurator(withDay).configure();
}
