// A log4cplus appender that keeps every event, so tests can assert the exact
// log texts, levels and logger names.
#pragma once

#include <log4cplus/appender.h>

#include <mutex>
#include <string>
#include <vector>

namespace test_support {

struct CLogLine {
    std::string logger;
    int level;
    std::string text;
    std::string file;
};

class CCaptureAppender : public log4cplus::Appender {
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

// Attaches a capture appender to the root logger (level: everything) while it
// lives.
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<CLogLine> Lines() const { return m_appender->Lines(); }
    // The texts of one logger's lines, in order.
    std::vector<std::string> Texts(const std::string& logger) const;
    void Clear() { m_appender->Clear(); }

private:
    CCaptureAppender* m_appender;
    log4cplus::SharedAppenderPtr m_hold;
};

}  // namespace test_support
