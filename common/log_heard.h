// Whether a log line reaches anybody: a question of log4cplus alone, asked
// before a line is formatted, some two hundred times an operation. Its
// answer is kept until log4cplus's configuration changes.
#pragma once

#include <log4cplus/logger.h>

#include <climits>

// Says that log4cplus's levels, appenders or additivity changed (applying
// the kit's log settings does): IsHeard asks log4cplus again, in every
// module of the process. Whoever changes them otherwise says so too.
void LogConfigurationChanged();

namespace log_heard {

// No logger hears anything.
constexpr int kNobody = INT_MAX;
// The lowest level at which any logger hears a line (the level is on there
// and an appender receives it), kNobody when none does; asked of log4cplus
// once after each change of its configuration.
int LowestHeard();
// Whether an appender hangs on logger or, while loggers are additive, on an
// ancestor up to the root.
bool ReachesAppender(const log4cplus::Logger& logger);
// ReachesAppender's answer, kept by the calling thread until the
// configuration changes: asking log4cplus copies every appender list up to
// the root, for each line heard.
bool KeptReachesAppender(const log4cplus::Logger& logger);
// Log4cplus's own warning that nothing is configured, written once to
// standard error on the first line it receives: it still gets one, empty.
void WarnOnce(const log4cplus::Logger& logger, int level);
// Whether that warning was written: a line nobody hears may then be dropped
// before its logger is even fetched.
bool Warned();

}  // namespace log_heard

// Whether a statement at level on logger reaches anybody. Log4cplus drops a
// line nobody receives only after it was formatted: without any
// configuration every level is on and no line is read.
inline bool IsHeard(const log4cplus::Logger& logger, int level)
{
    const int lowest = log_heard::LowestHeard();
    if (level < lowest) {
        if (lowest == log_heard::kNobody) log_heard::WarnOnce(logger, level);
        return false;
    }
    return logger.isEnabledFor(level) && log_heard::KeptReachesAppender(logger);
}
