/*
 * CLogCapture hangs an appender on the root logger and opens its level, and the appender stores
 * each event it receives under its mutex. Readers get copies, so they may read while other threads
 * log. A logger with a stricter level of its own, or one not additive to the root, still keeps its
 * events from reaching the capture.
 */
#pragma once

// Collects what is logged through the root logger while it lives, at every
// level, so that tests can read the texts the code logs.

#include <mutex>
#include <string>
#include <vector>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

struct LoggedLine
{
    int level;
    std::string text;
};

class CCaptureAppender : public log4cplus::Appender
{
public:
    // destructorImpl calls the virtual close, so it must run here, while the object is still of
    // this class.
    ~CCaptureAppender() override { destructorImpl(); }
    void close() override {}

    std::vector<LoggedLine> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({event.getLogLevel(), event.getMessage()});
    }

private:
    std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
};

class CLogCapture
{
public:
    CLogCapture()
        : m_root(log4cplus::Logger::getRoot()), m_level(m_root.getLogLevel()),
          m_appender(new CCaptureAppender)
    {
        m_root.setLogLevel(log4cplus::ALL_LOG_LEVEL);
        m_root.addAppender(m_appender);
    }
    // Puts back the level found at construction, so nested captures must end in reverse order.
    ~CLogCapture()
    {
        m_root.removeAppender(m_appender);
        m_root.setLogLevel(m_level);
    }

    std::vector<LoggedLine> Lines()
    {
        return static_cast<CCaptureAppender*>(m_appender.get())->Lines();
    }

    // The texts logged at level, in order.
    std::vector<std::string> Texts(int level)
    {
        std::vector<std::string> texts;
        for (const LoggedLine& line : Lines()) {
            // An exact match, not a threshold: asking for warnings leaves errors out.
            if (line.level == level)
                texts.push_back(line.text);
        }
        return texts;
    }

private:
    // Must stay declared before m_level, which is initialised from it.
    log4cplus::Logger m_root;
    log4cplus::LogLevel m_level;
    log4cplus::SharedAppenderPtr m_appender;
};
