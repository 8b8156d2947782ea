// A log line of the kit's, timed by the kit's own 64-bit clock (wall_clock.h):
// log4cplus times its events with libstdc++'s clock, which Debian's 32-bit
// x86 build reads through a 32-bit time_t, and which fails from 2038-01-19.
// The day log's files roll over by the lines' times.
#pragma once

#include <log4cplus/spi/loggingevent.h>

#include <chrono>
#include <string>
#include <utility>

#include "wall_clock.h"

class CKitLogEvent : public log4cplus::spi::InternalLoggingEvent
{
public:
    CKitLogEvent(const log4cplus::tstring& logger, log4cplus::LogLevel level, const log4cplus::tstring& message,
                 const char* file, int line)
        : CKitLogEvent(logger, level, log4cplus::tstring(message), file, line)
    {
    }

    // The event of a line whose text is handed over, not copied: a heard
    // line is otherwise copied once more here. The base is filled in here,
    // not by its constructor, which reads log4cplus's clock besides.
    CKitLogEvent(const log4cplus::tstring& logger, log4cplus::LogLevel level, std::string&& text, const char* file,
                 int line)
    {
        message = std::move(text);
        loggerName = logger;
        ll = level;
        if (file) this->file = file;
        this->line = line;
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
