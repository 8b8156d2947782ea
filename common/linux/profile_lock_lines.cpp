/*
 * Builds the lock's messages and sends them to the root logger. ERR lines pass through LogError,
 * which also stores the text per thread, so a caller can clear it, try the lock and then read why
 * it failed. Warnings skip that store.
 */
#include "common/linux/profile_lock_lines.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/system_text.h"

namespace profile_lock {
namespace {
// The last ERR line of this thread's Lock, for its caller.
thread_local std::string t_lastError;
}  // namespace

void LogError(const std::string& text)
{
    LOG4CPLUS_ERROR(log4cplus::Logger::getRoot(), text);
    t_lastError = text;
}

const std::string& LastError()
{
    // A reference to the stored string itself: this thread's next LogError or ForgetLastError
    // changes it, so copy it to keep it.
    return t_lastError;
}

void ForgetLastError()
{
    t_lastError.clear();
}

void LogOpenRefused(const std::string& path, const std::string& why)
{
    LogError("error on open lock file : " + PrintableName(path) + "(" + why + ")");
}

void LogUntaken(const std::string& path, const std::string& why)
{
    LogError("error on open lock file : " + PrintableName(path) + "(" + why + "); " +
             RepairAdviceFor(DirectoryOf(path)));
}

void LogRefused(const std::string& path, int error, const std::string& holder)
{
    LogError("error on lock file : " + PrintableName(path) + "(" + ErrnoText(error) + "), " + holder);
}

void LogRemoved(const std::string& path, const std::string& why)
{
    // Not through LogError: a removal followed by a successful lock leaves no error behind.
    LOG4CPLUS_WARN(log4cplus::Logger::getRoot(), "Файл блокировки профиля " + PrintableName(path) + " удалён: " + why);
}

}  // namespace profile_lock
