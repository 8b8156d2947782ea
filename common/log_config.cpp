#include "common/log_config.h"

#include <fcntl.h>
#include <log4cplus/configurator.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/date_time_text.h"
#include "common/file_owner.h"
#include "common/log_heard.h"
#include "common/directory_walk.h"

namespace {

// The appender settings that name a file log4cplus opens.
const char* const kFileSettings[] = {"File", "LockFile"};

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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
            for (const char* setting : kFileSettings) {
                const log4cplus::tstring file = appenders.getProperty(name + "." + setting);
                std::string problem;
                if (file.empty() || PrepareLogFile(file, &problem)) continue;
                properties.setProperty("appender." + name, "log4cplus::NullAppender");
                refused.emplace_back(file, problem);
                break;
            }
        }
        PropertyConfigurator::configure();
        // The system's ERR is log4cplus's ERROR level.
        const log4cplus::Logger root = log4cplus::Logger::getRoot();
        for (const auto& file : refused) {
            if (!IsHeard(root, log4cplus::ERROR_LOG_LEVEL)) continue;
            root.log(log4cplus::ERROR_LOG_LEVEL, "Файл журнала " + file.first + " не используется: " + file.second,
                     __FILE__, __LINE__);
        }
    }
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
    log4cplus::helpers::Properties withDay(properties);
    withDay.setProperty("Day", LocalDateTime14Now().substr(2, 6));
    CSafeFileConfigurator(withDay).configure();
}
