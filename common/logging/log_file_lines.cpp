#include "common/logging/log_file_lines.h"

#include <log4cplus/helpers/loglog.h>
#include <log4cplus/logger.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "common/kit_log_event.h"

namespace {

std::mutex g_keptMutex;
std::vector<std::pair<log4cplus::LogLevel, std::string>> g_kept;
// Whether g_kept may hold a line: asked after every line written, nearly
// always to find nothing.
std::atomic<bool> g_anyKept{false};

// Logs line at level on the root logger, when anybody hears.
void LogOnRoot(log4cplus::LogLevel level, const std::string& line)
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    if (line.empty() || !root.isEnabledFor(level) || root.getAllAppenders().empty()) return;
    // An event of its own: Logger::log fills the thread's one event, which
    // the appender that logs this may still be handing to others.
    root.forcedLog(CKitLogEvent(root.getName(), level, line, __FILE__, __LINE__));
}

}  // namespace

std::string LogFileRefusal(const std::string& file, const std::string& problem)
{
    return "Файл журнала " + file + " не используется: " + problem;
}

void SayAboutLogFile(log4cplus::LogLevel level, const std::string& line)
{
    if (level >= log4cplus::ERROR_LOG_LEVEL)
        log4cplus::helpers::getLogLog().error(line);
    else
        log4cplus::helpers::getLogLog().warn(line);
    KeepForRootLogger(level, line);
}

void KeepForRootLogger(log4cplus::LogLevel level, const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    g_kept.emplace_back(level, line);
    g_anyKept.store(true, std::memory_order_release);
}

void SayKeptOnRootLogger()
{
    // A line said here reaches the appenders, and one of them may be the
    // very appender that failed and says more: those are kept for its next
    // line, never said from within this.
    static thread_local bool saying = false;
    // Nothing kept is the rule: asked first, it spares every line the
    // thread's own flag.
    if (!g_anyKept.load(std::memory_order_acquire) || saying) return;
    struct Saying
    {
        Saying() { saying = true; }
        ~Saying() { saying = false; }
    } const now;
    std::vector<std::pair<log4cplus::LogLevel, std::string>> kept;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        kept.swap(g_kept);
        g_anyKept.store(false, std::memory_order_relaxed);
    }
    for (const auto& line : kept) LogOnRoot(line.first, line.second);
}
