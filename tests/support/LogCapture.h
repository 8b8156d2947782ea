// Collects every log4cplus event of the process while it lives, so that tests
// can check the texts the code logs, their levels and loggers.
#pragma once

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

#include <mutex>
#include <string>
#include <vector>

namespace test_support {

// The kit's warning and error levels (common/logging/WYRLogLevels.h).
constexpr int kWar = 30000;
constexpr int kErr = 40000;

struct CLogLine
{
    std::string logger;
    int level;
    std::string text;
    std::string file;
};

// Keeps what reaches it; attached to the root logger by CLogCapture.
class CCaptureAppender : public log4cplus::Appender
{
public:
    CCaptureAppender();
    ~CCaptureAppender() override;
    void close() override {}

    std::vector<CLogLine> Lines() const;
    void Clear();

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override;

private:
    mutable std::mutex m_mutex;
    std::vector<CLogLine> m_lines;
};

// Attaches a capture appender to the root logger, and opens the root logger to
// every level, while it lives.
class CLogCapture
{
public:
    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // Every line so far, in order.
    std::vector<CLogLine> Lines() const { return m_appender->Lines(); }
    // The texts logged at level, in order.
    std::vector<std::string> TextsAt(int level) const;
    // The texts of one logger's lines, in order.
    std::vector<std::string> TextsOf(const std::string& logger) const;
    // How many lines contain part, at level (any level when 0).
    int Count(const std::string& part, int level = 0) const;
    // Every line as "level text", one a line: for failure messages.
    std::string All() const;
    void Clear() { m_appender->Clear(); }

private:
    CCaptureAppender* m_appender;
    log4cplus::SharedAppenderPtr m_hold;
    log4cplus::LogLevel m_rootLevel;
};

}  // namespace test_support
