/*
 * Records log events in memory through an appender hung on the root logger, and passes each one to
 * KeepLogLine as well. The constructor saves the root level before opening it, and the destructor
 * detaches the appender and puts that level back. The queries work on a copy of the lines taken
 * under the mutex, so other threads may go on logging.
 */
#include "LogCapture.h"

#include "KeptLogs.h"
#include "common/log_heard.h"

#include <log4cplus/initializer.h>
#include <log4cplus/spi/loggingevent.h>

namespace test_support {

CCaptureAppender::CCaptureAppender()
{
    setName("capture");
}

CCaptureAppender::~CCaptureAppender()
{
    // log4cplus needs this in each concrete appender's destructor: it calls the virtual close,
    // which the base destructor could no longer reach.
    destructorImpl();
}

void CCaptureAppender::append(const log4cplus::spi::InternalLoggingEvent& event)
{
    KeepLogLine(event.getLogLevel(), event.getLoggerName(), event.getMessage());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back({event.getLoggerName(), event.getLogLevel(), event.getMessage(), event.getFile()});
}

std::vector<CLogLine> CCaptureAppender::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void CCaptureAppender::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

// m_hold owns the appender by reference count; m_appender is a plain pointer to it for the calls
// Appender lacks.
CLogCapture::CLogCapture() : m_appender(new CCaptureAppender), m_hold(m_appender)
{
    static log4cplus::Initializer initializer;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    m_rootLevel = root.getLogLevel();
    root.setLogLevel(log4cplus::ALL_LOG_LEVEL);
    root.addAppender(m_hold);
    LogConfigurationChanged();
}

CLogCapture::~CLogCapture()
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.removeAppender(m_hold);
    root.setLogLevel(m_rootLevel);
    LogConfigurationChanged();
}

std::vector<std::string> CLogCapture::TextsAt(int level) const
{
    std::vector<std::string> texts;
    for (const CLogLine& line : Lines())
        if (line.level == level) texts.push_back(line.text);
    return texts;
}

std::vector<std::string> CLogCapture::TextsOf(const std::string& logger) const
{
    std::vector<std::string> texts;
    for (const CLogLine& line : Lines())
        if (line.logger == logger) texts.push_back(line.text);
    return texts;
}

int CLogCapture::Count(const std::string& part, int level) const
{
    int count = 0;
    // With level 0, lines of any level count; with 30000, only those at exactly 30000, not the
    // errors at 40000.
    for (const CLogLine& line : Lines())
        if ((level == 0 || line.level == level) && line.text.find(part) != std::string::npos) ++count;
    return count;
}

std::string CLogCapture::All() const
{
    std::string all;
    for (const CLogLine& line : Lines()) all += std::to_string(line.level) + " " + line.text + "\n";
    return all;
}

}  // namespace test_support
