// Whether a log line reaches anybody: a question of log4cplus alone, asked
// before a line is formatted.
#pragma once

#include <log4cplus/logger.h>

#include <atomic>

// Whether a statement at level on logger reaches anybody: the level is on
// and an appender hangs on the logger or, while loggers are additive, on an
// ancestor up to the root. Log4cplus drops a line nobody receives only after
// it was formatted: without any configuration every level is on and no
// line is read.
inline bool IsHeard(const log4cplus::Logger& logger, int level)
{
    if (!logger.isEnabledFor(level)) return false;
    for (log4cplus::Logger node = logger;; node = node.getParent()) {
        if (!node.getAllAppenders().empty()) return true;
        // The root has no parent to ask for (log4cplus complains when asked).
        if (!node.getAdditivity() || node.getName() == LOG4CPLUS_TEXT("root")) break;
    }
    // Log4cplus's own warning that nothing is configured, written once to
    // standard error on the first line it receives: it still gets one, empty.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) logger.log(level, LOG4CPLUS_TEXT(""));
    return false;
}
