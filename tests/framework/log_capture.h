/*
 * Collects log4cplus events in memory for tests to search. Constructing a LogCapture attaches a
 * CaptureAppender to the root logger, and destroying it detaches the appender again. Events are
 * appended under a mutex, and queries work on a copy taken under the same mutex, so threads may go
 * on logging meanwhile.
 */
#pragma once
// Records every log4cplus event of the process while it lives, so tests can
// check what the framework logged, at which level.
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>
#include <string>
#include <vector>

struct LogRecord {
    int level;
    std::string text;
};

class CaptureAppender : public log4cplus::Appender {
public:
    // log4cplus needs this call in the most derived destructor, since it invokes the virtual
    // close().
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}

    std::vector<LogRecord> Records()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back({event.getLogLevel(), event.getMessage()});
    }

private:
    std::mutex mutex;
    std::vector<LogRecord> records;
};

class LogCapture {
public:
    LogCapture() : appender(new CaptureAppender)
    {
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        // Loggers that inherit the root's level would otherwise drop low-level events before they
        // reach the appender.
        root.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        root.addAppender(appender);
    }
    ~LogCapture() { log4cplus::Logger::getRoot().removeAppender(appender); }

    std::vector<LogRecord> Records() { return static_cast<CaptureAppender&>(*appender).Records(); }

    // Records whose text contains part, at the given level (any level when 0).
    int Count(const std::string& part, int level = 0)
    {
        int n = 0;
        // A record counts once however often part occurs in it. Count("x", 40000) takes just the
        // ERROR records, as the level must match exactly.
        for (const LogRecord& r : Records())
            n += (level == 0 || r.level == level) && r.text.find(part) != std::string::npos;
        return n;
    }

    std::string All()
    {
        std::string all;
        for (const LogRecord& r : Records())
            all += std::to_string(r.level) + " " + r.text + "\n";
        return all;
    }

private:
    log4cplus::SharedAppenderPtr appender;
};
