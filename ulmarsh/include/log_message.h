// CLogMessage: one log statement.
#pragma once

#include <log4cplus/logger.h>

#include <cstdarg>
#include <string>
#include <utility>

#include "common/kit_log_event.h"
#include "common/log_heard.h"
#include "common/windows1251_messages.h"
#include "text_format.h"

namespace ulmarsh {

// The object model asks the ground floor whether a line is heard.
using ::IsHeard;

// Whether any logger may hear a line at level, asked before the logger is
// even fetched. While nothing is configured, the first line still goes to
// log4cplus for its one warning.
inline bool MayBeHeard(int level)
{
    const int lowest = log_heard::LowestHeard();
    return level >= lowest || (lowest == log_heard::kNobody && !log_heard::Warned());
}

// Lives for one statement: construct with the logger, the level and the source
// position, call Write once. The logger is the statement's, not copied: a
// statement ends before the logger it was given (a scope that lives longer
// keeps its own, as CFuncTrace does).
class CLogMessage
{
public:
    CLogMessage(const log4cplus::Logger& logger, int level, const char* file, int line)
        : m_file(file), m_line(line), m_level(level), m_logger(logger)
    {
    }
    CLogMessage(const CLogMessage&) = delete;
    CLogMessage& operator=(const CLogMessage&) = delete;

    // Hands text to log4cplus when somebody receives it.
    void Log(const char* text)
    {
        if (Enabled(m_level)) Forward(text);
    }

    void Write(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, fmt);
        WriteV(fmt, args);
        va_end(args);
    }

    // Writes only when ok is false: a failed check is logged, not fatal.
    void WriteIf(bool ok, const char* fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        if (ok) return;
        va_list args;
        va_start(args, fmt);
        WriteV(fmt, args);
        va_end(args);
    }

protected:
    // Formatting is most of a statement's cost: a line nobody receives pays none.
    void WriteV(const char* fmt, va_list args)
    {
        if (Enabled(m_level)) Forward(FormatTextV(fmt, args));
    }
    void SetLevel(int level) { m_level = level; }
    bool Enabled(int level) const { return IsHeard(m_logger, level); }

    // Every line of the kit's logs passes here, timed by the kit's clock. The
    // log is UTF-8: the kit's Windows-1251 messages are written in it as the
    // Russian they are.
    void Forward(std::string text)
    {
        m_logger.forcedLog(
            CKitLogEvent(m_logger.getName(), m_level, Windows1251MessagesToUtf8(std::move(text)), m_file, m_line));
    }

private:
    const char* m_file;
    int m_line;
    int m_level;
    const log4cplus::Logger& m_logger;
};

}  // namespace ulmarsh
