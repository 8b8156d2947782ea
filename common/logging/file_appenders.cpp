#include "common/logging/file_appenders.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/spi/factory.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "common/dynamic_library.h"
#include "common/logging/log_config.h"

namespace {

struct RollingClass
{
    const char* log4cplus;
    const char* own;
};

const RollingClass kRollingClasses[] = {
    {"log4cplus::RollingFileAppender", "qor::RollingFileAppender"},
    {"log4cplus::DailyRollingFileAppender", "qor::DailyRollingFileAppender"},
    {"log4cplus::TimeBasedRollingFileAppender", "qor::TimeBasedRollingFileAppender"},
};

// What the kit's versions add to log4cplus's: each file taken before it is
// opened, and a refusal said once.
class COwnLogFiles
{
protected:
    ~COwnLogFiles() = default;

    // Whether path may be opened now: PrepareLogFile found it the kit's
    // own or made it so. A refused path is said through errors (log4cplus's
    // own log) once, until a file is taken again.
    bool Take(const std::string& path, log4cplus::ErrorHandler& errors)
    {
        std::string problem;
        if (PrepareLogFile(path, &problem)) {
            // The handler says one error until it is reset: the next
            // refusal must be heard.
            if (!m_refused.empty()) errors.reset();
            m_refused.clear();
            return true;
        }
        if (path == m_refused) return false;
        m_refused = path;
        m_unreported = LogFileRefusal(path, problem);
        errors.reset();
        errors.error(m_unreported);
        return false;
    }

    // The refusal not yet said on the root logger ("" when none).
    std::string TakeUnreported() { return std::exchange(m_unreported, std::string()); }

private:
    std::string m_refused;     // the file refused last, said already
    std::string m_unreported;  // its line, until the root logger has it
};

// Log4cplus's settings for a rolling appender with "/dev/null" as its File:
// log4cplus opens a file while it constructs the appender, before any
// override of the kit's can take it. The kit opens the real one right
// after. LockFile, which log4cplus would name after File, is always given
// when UseLockFile is (the kit's configurator sees to it).
log4cplus::helpers::Properties OpenedNowhereFirst(const log4cplus::helpers::Properties& properties)
{
    log4cplus::helpers::Properties standIn(properties);
    standIn.setProperty("File", "/dev/null");
    standIn.setProperty("CreateDirs", "false");
    return standIn;
}

template <class Rolling>
class COwnRolling : public Rolling, public COwnLogFiles
{
    static constexpr bool kTimeBased = std::is_same_v<Rolling, log4cplus::TimeBasedRollingFileAppender>;

public:
    explicit COwnRolling(const log4cplus::helpers::Properties& properties) : Rolling(OpenedNowhereFirst(properties))
    {
        // The kit's walk makes the directories (PrepareLogFile), not
        // log4cplus's by name.
        this->createDirs = false;
        this->filename = properties.getProperty("File");
        if constexpr (std::is_same_v<Rolling, log4cplus::DailyRollingFileAppender>)
            this->scheduledFilename =
                this->getFilename(log4cplus::helpers::truncate_fractions(log4cplus::helpers::now()));
        // Nothing open: log4cplus found its settings wrong and said so.
        if (!this->out.is_open()) {
            this->out.setstate(std::ios_base::failbit);
            return;
        }
        this->out.close();
        this->out.clear();
        this->open(this->fileOpenMode);
    }

    // Closed here, while open is still the kit's: log4cplus rolls some
    // appenders over as it closes them.
    ~COwnRolling() override { this->destructorImpl(); }

protected:
    // Every open goes through here: the first, at each rollover, and each
    // retry after a failed write. The name is the one log4cplus would open.
    void open(std::ios_base::openmode mode) override
    {
        std::string name = this->filename;
        if constexpr (kTimeBased) {
            this->scheduledFilename =
                log4cplus::helpers::getFormattedTime(this->filenamePattern, log4cplus::helpers::now(), false);
            if (name.empty()) name = this->scheduledFilename;
        }
        if (!Take(name, *this->getErrorHandler())) {
            // Writes fail, and log4cplus tries the file again now and then.
            this->out.setstate(std::ios_base::failbit);
            return;
        }
        this->out.open(name.c_str(), mode);
        if (!this->out.good()) this->getErrorHandler()->error("Unable to open file: " + name);
    }

    // The refusal goes to the root logger once the rollover is over: the
    // line may come back to this very appender.
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        Rolling::append(event);
        LogErrOnRoot(TakeUnreported());
    }
};

template <class Rolling>
void Register(log4cplus::spi::AppenderFactoryRegistry& registry, const char* name)
{
    registry.put(
        std::make_unique<log4cplus::spi::FactoryTempl<COwnRolling<Rolling>, log4cplus::spi::AppenderFactory>>(name));
}

bool RegisterOnce()
{
    log4cplus::spi::AppenderFactoryRegistry& registry = log4cplus::spi::getAppenderFactoryRegistry();
    // Another of the kit's modules did, and stays loaded for them.
    if (registry.exists(kRollingClasses[0].own)) return true;
    if (!KeepModuleLoaded(reinterpret_cast<const void*>(&RegisterOnce))) return false;
    Register<log4cplus::RollingFileAppender>(registry, kRollingClasses[0].own);
    Register<log4cplus::DailyRollingFileAppender>(registry, kRollingClasses[1].own);
    Register<log4cplus::TimeBasedRollingFileAppender>(registry, kRollingClasses[2].own);
    return true;
}

}  // namespace

const char* OwnRollingClass(const std::string& appenderClass)
{
    for (const RollingClass& rolling : kRollingClasses)
        if (appenderClass == rolling.log4cplus || appenderClass == rolling.own) return rolling.own;
    return nullptr;
}

bool RegisterOwnRollingClasses(std::string* problem)
{
    static const bool registered = RegisterOnce();
    if (!registered) *problem = "модуль журналов с ротацией нельзя оставить загруженным";
    return registered;
}
