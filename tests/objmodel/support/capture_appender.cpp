/*
 * Collects log4cplus events in memory: CLogCapture hooks an appender onto the root logger, append
 * stores each event under a mutex, and Lines copies the list under the same mutex, so logging
 * threads and a reading test may overlap.
 */
#include "capture_appender.h"

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

namespace test_support {

CCaptureAppender::CCaptureAppender() { setName("capture"); }

// log4cplus wants this call in the destructor of the concrete class, because the base destructor
// can no longer reach this class's virtual close.
CCaptureAppender::~CCaptureAppender() { destructorImpl(); }

void CCaptureAppender::append(const log4cplus::spi::InternalLoggingEvent& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back({event.getLoggerName(), event.getLogLevel(), event.getMessage(), event.getFile()});
}

std::vector<CLogLine> CCaptureAppender::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void CCaptureAppender::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

CLogCapture::CLogCapture() : m_appender(new CCaptureAppender), m_hold(m_appender) {
    // Static, so it outlives the single captures.
    static log4cplus::Initializer initializer;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.setLogLevel(log4cplus::ALL_LOG_LEVEL);
    root.addAppender(m_hold);
}

CLogCapture::~CLogCapture() { log4cplus::Logger::getRoot().removeAppender(m_hold); }

std::vector<std::string> CLogCapture::Texts(const std::string& logger) const {
    std::vector<std::string> texts;
    for (const CLogLine& line : Lines())
        if (line.logger == logger) texts.push_back(line.text);
    return texts;
}

}  // namespace test_support
