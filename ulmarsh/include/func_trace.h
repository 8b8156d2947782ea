// CFuncTrace: entry and exit lines of a traced scope.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "log_levels.h"
#include "log_message.h"

namespace ulmarsh {

// Writes "----> call" at ENTER when Enter is called and, when the scope ends,
// "<----call (status:code,text) (time:N мс)" at LEAVE; the status part only
// when a status was set to something other than 0 and "".
// The scope's own copy of its logger, made before the statement that uses
// it: a trace outlives the expression that named its logger. A trace nobody
// may hear holds none: some eighty scopes an operation would copy and drop
// a placeholder each.
struct CHeldLogger
{
    explicit CHeldLogger(std::optional<log4cplus::Logger>&& logger) : m_held(std::move(logger)) {}
    // The logger a statement of the trace is given: the held one, else one
    // that is never written to.
    const log4cplus::Logger& Held() const
    {
        if (m_held) return *m_held;
        static const log4cplus::Logger placeholder;
        return placeholder;
    }
    std::optional<log4cplus::Logger> m_held;
};

class CFuncTrace : private CHeldLogger, public CLogMessage
{
public:
    CFuncTrace(const log4cplus::Logger& logger, const char* file, int line, bool arrows)
        : CFuncTrace(std::optional<log4cplus::Logger>(logger), file, line, arrows)
    {
    }
    // No logger: no logger may hear the trace (MayBeHeard), and no line is
    // prepared.
    CFuncTrace(std::optional<log4cplus::Logger>&& logger, const char* file, int line, bool arrows)
        : CHeldLogger(std::move(logger)),
          CLogMessage(Held(), LOG_ENTER, file, line),
          m_statusCode(0),
          m_arrows(arrows),
          m_silent(!m_held)
    {
    }

    // Whether neither line is written: a status need not be prepared.
    bool Silent() const { return m_silent; }

    // Whether any logger may hear either line of a trace.
    static bool MayBeHeard() { return ulmarsh::MayBeHeard(LOG_ENTER); }
    CFuncTrace(const CFuncTrace&) = delete;
    CFuncTrace& operator=(const CFuncTrace&) = delete;

    // A silent trace ends without a call: some eighty scopes an operation.
    ~CFuncTrace()
    {
        if (!m_silent) Leave();
    }

    // Writes the entry line and starts the clock. A trace nobody may hear
    // (silent from its start) ends here without a call: with gcc, which
    // builds the kit, inlined where it is written, its arguments passed on
    // as they are and the format checked there.
#if defined(__clang__)
    void Enter(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!m_held) return;
        va_list args;
        va_start(args, fmt);
        EnterV(fmt, args);
        va_end(args);
    }
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    __attribute__((always_inline, format(printf, 2, 3))) void Enter(const char* fmt, ...)
    {
        if (m_held) EnterHeard(fmt, __builtin_va_arg_pack());
    }
#pragma GCC diagnostic pop
#endif

    void SetStatus(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        if (m_silent) return;
        va_list args;
        va_start(args, fmt);
        m_statusText = FormatTextV(fmt, args);
        va_end(args);
        m_statusCode = code;
    }

    // "N мс"; buffer holds 32 bytes. The digits "%lld" gives, without
    // parsing a format: every traced scope writes one.
    static void FormatElapsed(long long milliseconds, char* buffer)
    {
        static const char kUnit[] = " мс";
        char* end = std::to_chars(buffer, buffer + 20, milliseconds).ptr;
        std::memcpy(end, kUnit, sizeof kUnit);
    }

private:
    void EnterHeard(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, fmt);
        EnterV(fmt, args);
        va_end(args);
    }

    void EnterV(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)))
    {
        m_silent = !Enabled(LOG_ENTER) && !Enabled(LOG_LEAVE);
        if (m_silent) return;
        m_callText = FormatTextV(fmt, args);
        if (Enabled(LOG_ENTER)) Forward((m_arrows ? "----> " : "") + std::string(m_callText.c_str()));
        m_start = Milliseconds();
    }

    // The exit line, when its level is heard.
    void Leave()
    {
        if (!Enabled(LOG_LEAVE)) return;
        // Joined, not printed through a format: some eighty scopes an
        // operation. Each text is taken up to its first NUL, as "%s" takes it.
        std::string line;
        // Room for the arrows, the status and the time parts: one allocation.
        line.reserve(m_callText.size() + m_statusText.size() + 64);
        if (m_arrows) line = "<----";
        line += m_callText.c_str();
        if (!m_statusText.empty() || m_statusCode != 0) {
            line += " (status:";
            line += std::to_string(m_statusCode);
            line += ',';
            line += m_statusText.c_str();
            line += ')';
        }
        char elapsed[32];
        FormatElapsed(Milliseconds() - m_start, elapsed);
        line += " (time:";
        line += elapsed;
        line += ')';
        SetLevel(LOG_LEAVE);
        Forward(std::move(line));
    }

    // Whole milliseconds of a clock that needs no time zone (a wall clock's
    // local time costs mktime and its time-zone reads per line); the
    // difference of two readings truncated to the millisecond, as before.
    static long long Milliseconds()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::string m_callText;
    std::string m_statusText;
    int m_statusCode;
    long long m_start = 0;
    bool m_arrows;
    // Set from the start when no logger is held, else by Enter when neither
    // line is wanted, so the exit writes none even when the levels change
    // meanwhile.
    bool m_silent;
};

}  // namespace ulmarsh
