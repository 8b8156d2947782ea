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

#include "common/file_owner.h"
#include "common/log_heard.h"
#include "common/path_utils.h"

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
    const std::string directory = DirectoryOf(path);
    if (access(directory.c_str(), F_OK) != 0 && MakeDirectories(directory) != 0) {
        *problem = "не удалось создать директорию " + directory + " (" + std::strerror(errno) + ")";
        return false;
    }
    std::string why;
    if (!IsOwnDirectory(directory, &why)) {
        *problem = "директория " + directory + " " + why;
        return false;
    }
    // A new file is ours and, in a sticky directory, stays where it is until
    // log4cplus opens it.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (errno != EEXIST) {
        *problem = std::strerror(errno);
        return false;
    }
    // O_PATH reads the entry itself: a link, a FIFO, a file of any mode.
    fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    const bool known = fd >= 0 && fstat(fd, &info) == 0;
    const int error = errno;
    if (fd >= 0) close(fd);
    if (known) return IsOwnRegularFile(info, problem);
    *problem = std::strerror(error);
    return false;
}

void ApplyLogSettings(const log4cplus::helpers::Properties& properties)
{
    CSafeFileConfigurator(properties).configure();
}
