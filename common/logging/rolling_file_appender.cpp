#include "common/logging/rolling_file_appender.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/logging/file_appender.h"
#include "common/logging/log_backups.h"
#include "common/path_utils.h"

namespace {

// Log4cplus's defaults and limits.
const long kMinimumRollingSize = 200 * 1024;
const long kDefaultRollingSize = 10 * 1024 * 1024;

// RollingFileAppender: MaxFileSize ("10MB", "200KB", at least 200KB),
// MaxBackupIndex (at least 1): past the size the file becomes File.1, the
// older ones File.2 and on.
class CRollingFileAppender : public CFileAppender
{
public:
    CRollingFileAppender(const log4cplus::helpers::Properties& properties, const FileAppenderClass& row)
        : CFileAppender(properties, row, row.naming)
    {
        const std::string size = properties.getProperty("MaxFileSize");
        if (!size.empty()) {
            m_maxFileSize = std::atol(size.c_str());
            if (size.find("MB") != std::string::npos)
                m_maxFileSize *= 1024 * 1024;
            else if (size.find("KB") != std::string::npos)
                m_maxFileSize *= 1024;
            m_maxFileSize = std::max(m_maxFileSize, kMinimumRollingSize);
        }
        properties.getInt(m_maxBackupIndex, "MaxBackupIndex");
        m_maxBackupIndex = std::max(m_maxBackupIndex, 1);
        OpenFirst(GetFileName(m_setting.c_str()));
    }

private:
    void BeforeLine(std::time_t when) override { RollIfFull(when); }
    void AfterLine(std::time_t when) override { RollIfFull(when); }

    // Only File itself (or the file made in its place) rolls: lines that go
    // on in File.1, its name taken, wait for File again.
    void RollIfFull(std::time_t when)
    {
        if (!AtWanted() || CurrentSize() <= m_maxFileSize || Retrying(when)) return;
        Flush();
        m_directory.BeginRepairs();
        std::string problem;
        // Another appender or process that shares the file rolled it first.
        if (!HoldsCurrent()) {
            SwitchTo(m_wanted, false, when);
            return;
        }
        std::string moved;
        if (!MoveToBackup(m_directory, m_wanted, m_current, m_maxBackupIndex, &moved, &problem)) {
            KeepWriting(problem, when);
            return;
        }
        Renamed(moved);
        SwitchTo(m_wanted, false, when);
    }

    long m_maxFileSize = kDefaultRollingSize;
    int m_maxBackupIndex = 1;
};

}  // namespace

log4cplus::Appender* MakeRollingFileAppender(const log4cplus::helpers::Properties& settings,
                                             const FileAppenderClass& row)
{
    return MakeClosedWhole<CRollingFileAppender>(settings, row);
}
