#include "common/logging/time_based_rolling_file_appender.h"

#include <string>

#include "common/logging/file_appender.h"
#include "common/logging/log_periods.h"
#include "common/path_utils.h"
#include "common/wall_clock.h"

namespace {

// TimeBasedRollingFileAppender: FilenamePattern (its "%d{...}" dates the
// file, and the shortest unit there is the period), File (when given,
// lines go there and it takes the period's name at its end), MaxHistory
// (10: files of periods further back are removed, at the start and at each
// rollover), CleanHistoryOnStart (false: at the start, every earlier
// period's file), RollOnClose (true).
class CTimeBasedRollingFileAppender : public CFileAppender
{
public:
    CTimeBasedRollingFileAppender(const log4cplus::helpers::Properties& properties, const FileAppenderClass& row)
        : CFileAppender(properties, row, properties.getProperty("File").empty() ? row.naming : "File"),
          m_file(properties.getProperty("File"))
    {
        m_format = GetFileName(TimeFormatOf(properties.getProperty("FilenamePattern"), &m_period).c_str());
        properties.getInt(m_maxHistory, "MaxHistory");
        properties.getBool(m_rollOnClose, "RollOnClose");
        bool cleanOnStart = false;
        properties.getBool(cleanOnStart, "CleanHistoryOnStart");
        // As log4cplus does: from MaxHistory periods ahead when asked to
        // clean on start, which leaves the period's file alone.
        const std::time_t now = wall_clock::NowSeconds();
        if (m_directory.IsOpen()) Clean(cleanOnStart ? now + m_maxHistory * PeriodNameOf(m_period).length : now);
        m_lastClean = now;
        StartPeriod(now);
        OpenFirst(m_file.empty() ? m_scheduled : GetFileName(m_file.c_str()));
    }

private:
    void BeforeLine(std::time_t when) override
    {
        if (when >= m_next) RollOver(when, true);
    }

    void AtClose(std::time_t when) override
    {
        if (m_rollOnClose && m_directory.IsOpen()) RollOver(when, false);
    }

    void StartPeriod(std::time_t when)
    {
        m_scheduled = FormattedTime(m_format, when);
        m_next = NextPeriod(when, m_period);
    }

    void RollOver(std::time_t when, bool reopen)
    {
        Flush();
        m_directory.BeginRepairs();
        if (!m_file.empty() && AtWanted()) {
            std::string problem;
            if (!MoveCurrentTo(m_scheduled, &problem)) KeepWriting(problem, when);
        }
        Clean(when);
        StartPeriod(when);
        if (!reopen) return;
        // Another process of the program may have begun the period's file:
        // its lines stay, and this one's follow.
        SwitchTo(m_file.empty() ? m_scheduled : GetFileName(m_file.c_str()), false, when);
    }

    // Removes the kit's files of the periods MaxHistory back from when, as
    // far back as the last time it looked (a month at the first).
    void Clean(std::time_t when)
    {
        const std::time_t length = PeriodNameOf(m_period).length;
        const std::time_t interval = m_lastClean != 0 ? when - m_lastClean + 1 : 31 * 24 * 3600;
        std::string problem;
        for (std::time_t i = 0; i < interval / length; ++i) {
            const std::string old = FormattedTime(m_format, when - (m_maxHistory + 1 + i) * length);
            // The door judges what stands there: only the kit user's own goes.
            if (old != m_current && m_directory.Exists(old)) m_directory.Remove(old, EntryName::LogFile, &problem);
        }
        m_lastClean = when;
    }

    std::string m_file;
    std::string m_format;  // the file name's time format
    Period m_period = Period::Monthly;
    int m_maxHistory = 10;
    bool m_rollOnClose = true;
    std::time_t m_lastClean = 0;
    std::string m_scheduled;  // the period's file name
    std::time_t m_next = 0;
};

}  // namespace

log4cplus::Appender* MakeTimeBasedRollingFileAppender(const log4cplus::helpers::Properties& settings,
                                                      const FileAppenderClass& row)
{
    return MakeClosedWhole<CTimeBasedRollingFileAppender>(settings, row);
}
