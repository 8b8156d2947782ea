#include "common/log_config.h"

#include <fcntl.h>
#include <log4cplus/configurator.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "common/directory_walk.h"
#include "common/file_owner.h"
#include "common/log_heard.h"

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

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// Every logger of the default hierarchy, the root included.
log4cplus::LoggerList AllLoggers()
{
    log4cplus::LoggerList loggers = log4cplus::Logger::getCurrentLoggers();
    loggers.push_back(log4cplus::Logger::getRoot());
    return loggers;
}

// This module's hold on log4cplus, from its first configuration until the
// module is unloaded or the process ends. Log4cplus closes what is still
// configured when its own statics go, after its per-thread data is gone, and
// a rolling appender then crashes the process; so the kit keeps log4cplus
// initialised (the count is shared with the host's own Initializer) and
// takes its appenders down itself while it still is. Held for the module's
// life, not per configuration: log4cplus cannot be initialised again once
// its count fell to nothing.
class CLogHold
{
public:
    // The appenders a configuration attached, kept for the module's end; one
    // no longer attached anywhere is let go (log4cplus closes it now).
    void Keep(const std::vector<log4cplus::SharedAppenderPtr>& attached)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<log4cplus::SharedAppenderPtr> inUse;
        for (log4cplus::Logger& logger : AllLoggers())
            for (const log4cplus::SharedAppenderPtr& appender : logger.getAllAppenders()) inUse.push_back(appender);
        const auto unused = [&](const log4cplus::SharedAppenderPtr& appender) {
            return std::find(inUse.begin(), inUse.end(), appender) == inUse.end();
        };
        m_appenders.erase(std::remove_if(m_appenders.begin(), m_appenders.end(), unused), m_appenders.end());
        for (const log4cplus::SharedAppenderPtr& appender : attached)
            if (std::find(m_appenders.begin(), m_appenders.end(), appender) == m_appenders.end())
                m_appenders.push_back(appender);
    }

    ~CLogHold()
    {
        for (const log4cplus::SharedAppenderPtr& appender : m_appenders) {
            for (log4cplus::Logger& logger : AllLoggers()) logger.removeAppender(appender);
            appender->close();
        }
    }

private:
    // First in, last out: log4cplus stays initialised while the appenders
    // are closed.
    log4cplus::Initializer m_initializer;
    std::mutex m_mutex;
    std::vector<log4cplus::SharedAppenderPtr> m_appenders;
};

CLogHold& Hold()
{
    static CLogHold hold;
    return hold;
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

    // The appenders the configuration attached to loggers.
    const std::vector<log4cplus::SharedAppenderPtr>& Attached() const { return m_attached; }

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

protected:
    void addAppender(log4cplus::Logger& logger, log4cplus::SharedAppenderPtr& appender) override
    {
        PropertyConfigurator::addAppender(logger, appender);
        m_attached.push_back(appender);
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

    std::vector<log4cplus::SharedAppenderPtr> m_attached;
};

}  // namespace

bool PrepareLogFile(const std::string& path, std::string* problem)
{
    std::string why;
    const int directory = MakeOwnDirectory(DirectoryOf(path), 01777, &why);
    if (directory < 0) {
        *problem = "директория " + why;
        return false;
    }
    const std::string name = path.substr(path.rfind('/') + 1);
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
    CLogHold& hold = Hold();  // log4cplus initialised before anything of it is used
    CSafeFileConfigurator configurator(properties);
    configurator.configure();
    hold.Keep(configurator.Attached());
}
