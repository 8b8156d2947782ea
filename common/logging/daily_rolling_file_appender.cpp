/*
 * Gives the log file a dated name once a line arrives past the end of its period, then starts a
 * new file. The base calls BeforeLine ahead of each line and AtClose at the close, and both lead
 * to RollOver. The name for the next move and the moment it is due are set together by
 * StartPeriod, so RollOver runs it again after each move.
 */
#include "common/logging/daily_rolling_file_appender.h"

#include <log4cplus/helpers/loglog.h>
#include <strings.h>

#include <string>

#include "common/logging/file_appender.h"
#include "common/logging/log_backups.h"
#include "common/logging/log_periods.h"
#include "common/path_utils.h"
#include "common/wall_clock.h"

namespace {

// DailyRollingFileAppender: Schedule (MONTHLY, WEEKLY, DAILY, TWICE_DAILY,
// HOURLY, MINUTELY), DatePattern, MaxBackupIndex (10), RollOnClose (true):
// at a new period File becomes File.<the period's date>, an earlier one of
// that name File.<date>.1 and on.
class CDailyRollingFileAppender : public CFileAppender
{
public:
    CDailyRollingFileAppender(const log4cplus::helpers::Properties& properties, const FileAppenderClass& row)
        : CFileAppender(properties, row, row.naming)
    {
        // Read without regard to case, as log4cplus reads it.
        const std::string schedule = properties.getProperty("Schedule");
        // The index in kPeriods is cast to Period, so the table and the enum must keep the same
        // order.
        for (const PeriodName& period : kPeriods)
            if (strcasecmp(schedule.c_str(), period.schedule) == 0) m_period = static_cast<Period>(&period - kPeriods);
        if (!schedule.empty() && strcasecmp(schedule.c_str(), PeriodNameOf(m_period).schedule) != 0)
            log4cplus::helpers::getLogLog().warn("Schedule " + schedule + " неизвестен, принят DAILY");
        m_datePattern = properties.getProperty("DatePattern");
        if (m_datePattern.empty()) m_datePattern = PeriodNameOf(m_period).datePattern;
        properties.getInt(m_maxBackupIndex, "MaxBackupIndex");
        properties.getBool(m_rollOnClose, "RollOnClose");
        // Must come before the first line: with m_next still 0, that line would roll the file over
        // at once.
        StartPeriod(wall_clock::NowSeconds());
        OpenFirst(GetFileName(m_setting.c_str()));
    }

private:
    void BeforeLine(std::time_t when) override
    {
        // A line stamped exactly m_next belongs to the new period already.
        if (when >= m_next) RollOver(when, true);
    }

    void AtClose(std::time_t when) override
    {
        if (m_rollOnClose) RollOver(when, false);
    }

    void StartPeriod(std::time_t when)
    {
        // Named by the period that begins now, not by the one in which the move happens. With a
        // daily schedule, a file begun on 5 March whose next line comes on 8 March takes the date
        // of the 5th.
        m_scheduled =
            GetFileName(m_setting.c_str()) + ("." + FormattedTime(m_datePattern, PeriodStart(when, m_period)));
        m_next = NextPeriod(when, m_period);
    }

    void RollOver(std::time_t when, bool reopen)
    {
        Flush();
        m_directory.BeginRepairs();
        if (AtWanted()) {
            // Moved already, when another that shares the file rolled first.
            std::string problem;
            std::string moved;
            // When the file was moved already, m_scheduled may be that very file, and making room
            // there would push it on to a numbered name.
            const bool ready = !HoldsCurrent() ||
                               MoveToBackup(m_directory, m_scheduled, m_scheduled, m_maxBackupIndex, &moved, &problem);
            if (!ready || !MoveCurrentTo(m_scheduled, &problem)) KeepWriting(problem, when);
        }
        StartPeriod(when);
        // After a failed move the file is still the wanted one and stays open. Nothing is emptied
        // here, since another process may have begun the new file already.
        if (reopen && !AtWanted()) SwitchTo(m_wanted, false, when);
    }

    Period m_period = Period::Daily;
    std::string m_datePattern;
    int m_maxBackupIndex = 10;
    bool m_rollOnClose = true;
    std::string m_scheduled;  // the name File takes at the period's end
    std::time_t m_next = 0;
};

}  // namespace

log4cplus::Appender* MakeDailyRollingFileAppender(const log4cplus::helpers::Properties& settings,
                                                  const FileAppenderClass& row)
{
    return MakeClosedWhole<CDailyRollingFileAppender>(settings, row);
}
