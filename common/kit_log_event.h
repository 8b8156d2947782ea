// A log line of the kit's, timed by the kit's own 64-bit clock (wall_clock.h):
// log4cplus times its events with libstdc++'s clock, which Debian's 32-bit
// x86 build reads through a 32-bit time_t, and which fails from 2038-01-19.
// The day log's files roll over by the lines' times.
#pragma once

#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <chrono>
#include <string>

#include "wall_clock.h"

class CKitLogEvent : public log4cplus::spi::InternalLoggingEvent
{
public:
    CKitLogEvent(const log4cplus::tstring& logger, log4cplus::LogLevel level, const log4cplus::tstring& message,
                 const char* file, int line)
        : InternalLoggingEvent(logger, level, message, file, line)
    {
        Stamp();
    }

    // The event of another line, in the room of this one's strings: what
    // setLoggingEvent sets, without its clock reading and the file name's
    // string made anew.
    void Renew(const log4cplus::tstring& logger, log4cplus::LogLevel level, const log4cplus::tstring& text,
               const char* sourceFile, int sourceLine)
    {
        loggerName = logger;
        ll = level;
        message = text;
        if (sourceFile != nullptr)
            file.assign(sourceFile);
        else
            file.clear();
        function.clear();
        line = sourceLine;
        threadCached = false;
        thread2Cached = false;
        ndcCached = false;
        mdcCached = false;
        Stamp();
    }

private:
    void Stamp()
    {
        const wall_clock::Reading now = wall_clock::Now();
        timestamp = log4cplus::helpers::Time(std::chrono::duration_cast<log4cplus::helpers::Time::duration>(
            std::chrono::seconds(now.seconds) + std::chrono::microseconds(now.microseconds)));
    }
};

// Hands a line of the kit's to logger's appenders in the calling thread's
// event, renewed for each line: a new event allocates its strings each time.
// A line handed on while the thread's event is out (one an appender says
// about its file) gets an event of its own.
inline void ForwardKitLine(const log4cplus::Logger& logger, log4cplus::LogLevel level, const std::string& message,
                           const char* file, int line)
{
    thread_local CKitLogEvent kept(log4cplus::tstring(), 0, log4cplus::tstring(), nullptr, 0);
    thread_local bool out = false;
    if (out) return logger.forcedLog(CKitLogEvent(logger.getName(), level, message, file, line));
    struct Out
    {
        Out() { out = true; }
        ~Out() { out = false; }
    } const handed;
    kept.Renew(logger.getName(), level, message, file, line);
    logger.forcedLog(kept);
}
