/*
 * Registers the kit's appender classes with log4cplus and passes directories and lock files opened
 * beforehand to the appenders made later. The table kClasses drives registration, lookup and
 * creation alike. For the hand-over, HandOverAppenderFiles stores the files under a number, the
 * appender's settings carry that number, and its constructor takes them by it; DropAppenderFiles
 * closes what was left. The store is shared between threads and guarded by g_handedMutex.
 */
#include "common/logging/file_appenders.h"

#include <log4cplus/appender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/spi/factory.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "common/dynamic_library.h"
#include "common/foreign_entry.h"
#include "common/logging/daily_rolling_file_appender.h"
#include "common/logging/file_appender.h"
#include "common/logging/pattern_layout.h"
#include "common/logging/rolling_file_appender.h"
#include "common/logging/time_based_rolling_file_appender.h"
#include "common/logging/walked_log_directory.h"
#include "common/path_utils.h"

namespace {

using log4cplus::helpers::Properties;

// The factories keep references to these rows and ThisModulesName uses the table's address, so it
// must stay in place as long as the module is loaded.
const FileAppenderClass kClasses[] = {
    {"log4cplus::FileAppender", "qor::FileAppender", "File", false, false, &MakeClosedWhole<CFileAppender>},
    {"log4cplus::RollingFileAppender", "qor::RollingFileAppender", "File", false, true, &MakeRollingFileAppender},
    {"log4cplus::DailyRollingFileAppender", "qor::DailyRollingFileAppender", "File", false, true,
     &MakeDailyRollingFileAppender},
    {"log4cplus::TimeBasedRollingFileAppender", "qor::TimeBasedRollingFileAppender", "FilenamePattern", true, true,
     &MakeTimeBasedRollingFileAppender},
};

// Log4cplus's factory of one of the kit's classes, under its own name.
class CAppenderFactory final : public log4cplus::spi::AppenderFactory
{
public:
    CAppenderFactory(const FileAppenderClass& row, const std::string& name) : m_row(row), m_name(name) {}

    log4cplus::SharedAppenderPtr createObject(const Properties& settings) override
    {
        // The new appender belongs to the returned pointer from here on. The row goes along
        // because the constructor reads its naming setting and Append default from it.
        return log4cplus::SharedAppenderPtr(m_row.make(settings, m_row));
    }
    const log4cplus::tstring& getTypeName() const override { return m_name; }

private:
    const FileAppenderClass& m_row;
    const log4cplus::tstring m_name;
};

// What the logging set-up handed over and no appender has taken yet.
std::mutex g_handedMutex;
// Keyed by the number as text, just as it stands in the appender's settings.
std::map<std::string, std::unique_ptr<ReachedAppenderFiles>> g_handed;
unsigned long g_handedCount = 0;

// Keeping the module loaded comes first: once registered, the factories are called through
// log4cplus's registries, and unloading the module would leave those entries pointing at code that
// is gone.
bool RegisterOnce()
{
    // The table the factories make their appenders from lies in this module.
    if (!KeepModuleLoaded(kClasses)) return false;
    using OwnLayoutFactory = log4cplus::spi::FactoryTempl<CPatternLayout, log4cplus::spi::LayoutFactory>;
    // Under this module's names, and under the plain ones unless another of
    // the kit's modules took them first (put keeps the first).
    for (const std::string& name : {ThisModulesName(kOwnPatternLayout), std::string(kOwnPatternLayout)})
        log4cplus::spi::getLayoutFactoryRegistry().put(std::make_unique<OwnLayoutFactory>(name.c_str()));
    for (const FileAppenderClass& row : kClasses)
        for (const std::string& name : {ThisModulesName(row.ownName), std::string(row.ownName)})
            log4cplus::spi::getAppenderFactoryRegistry().put(std::make_unique<CAppenderFactory>(row, name));
    return true;
}

}  // namespace

std::string ThisModulesName(const char* name)
{
    // The table's address: no two modules loaded at once share it, and a
    // module that registered stays loaded.
    return name + std::string("@") + std::to_string(reinterpret_cast<uintptr_t>(kClasses));
}

const FileAppenderClass* FindFileAppenderClass(const std::string& appenderClass)
{
    // Compares exactly, and with the plain names only: a name made by ThisModulesName, with "@"
    // and an address at its end, is not found here.
    for (const FileAppenderClass& known : kClasses)
        if (appenderClass == known.log4cplusName || appenderClass == known.ownName) return &known;
    return nullptr;
}

bool LockFileOf(const Properties& settings, std::string* path)
{
    bool lock = false;
    // A setting that is missing or cannot be read as a boolean counts as no lock file, and *path
    // is then left as it was.
    if (!settings.getBool(lock, "UseLockFile") || !lock) return false;
    *path = settings.getProperty("LockFile");
    // A File of "logs/app.log" gives "logs/app.log.lock". With neither setting the path stays
    // empty and the answer is still true, so a caller must be ready for an empty path.
    if (path->empty() && !settings.getProperty("File").empty()) *path = settings.getProperty("File") + ".lock";
    return true;
}

int OpenLockFile(const std::string& path, CWalkedLogDirectory* directory, std::string* problem, const LogPlace& place)
{
    // The directory has to be open first, because the file is opened by its bare name inside it.
    // If only the file fails, *directory stays open for the caller.
    return directory->Open(DirectoryOf(path), kLogDirectoryMode, problem, place)
               // A lock, not a log: the kit's other processes hold it by its inode,
               // so it is never set aside.
               ? directory->OpenFile(GetFileName(path.c_str()), EntryName::Lock, false, problem)
               : -1;
}

ReachedAppenderFiles::~ReachedAppenderFiles()
{
    // Closes the lock file only if no appender took it over; one that did has left -1 here.
    if (lockFd >= 0) close(lockFd);
}

const char kReachedFilesSetting[] = "ReachedFiles";

std::string HandOverAppenderFiles(std::unique_ptr<ReachedAppenderFiles> files)
{
    const std::lock_guard<std::mutex> guard(g_handedMutex);
    // Counting starts at 1, so the name is never empty, which TakeAppenderFiles reads as nothing
    // handed over.
    const std::string name = std::to_string(++g_handedCount);
    g_handed[name] = std::move(files);
    return name;
}

std::unique_ptr<ReachedAppenderFiles> TakeAppenderFiles(const Properties& settings)
{
    const std::string name = settings.getProperty(kReachedFilesSetting);
    if (name.empty()) return nullptr;
    const std::lock_guard<std::mutex> guard(g_handedMutex);
    const auto found = g_handed.find(name);
    if (found == g_handed.end()) return nullptr;
    std::unique_ptr<ReachedAppenderFiles> files = std::move(found->second);
    // Each set is given out once. A second appender with the same number gets null, and its
    // constructor then opens the directory itself.
    g_handed.erase(found);
    return files;
}

void DropAppenderFiles(const std::vector<std::string>& names)
{
    const std::lock_guard<std::mutex> guard(g_handedMutex);
    // A name whose files were taken is no longer in the map, and erasing it does nothing, so the
    // caller may pass every name it was given.
    for (const std::string& name : names) g_handed.erase(name);
}

bool RegisterOwnFileAppenders(std::string* problem)
{
    // Runs once even when several threads call at the same time, and the result is kept: after a
    // failure, later calls do not try again but report the same problem.
    static const bool registered = RegisterOnce();
    if (!registered) *problem = "модуль журналов нельзя оставить загруженным";
    return registered;
}
