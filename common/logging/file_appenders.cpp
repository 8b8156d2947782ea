#include "common/logging/file_appenders.h"

#include <fcntl.h>
#include <log4cplus/appender.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/spi/factory.h>
#include <log4cplus/spi/loggingevent.h>
#include <log4cplus/thread/syncprims.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "common/dynamic_library.h"
#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/system_text.h"
#include "common/logging/log_file_lines.h"
#include "common/logging/log_periods.h"
#include "common/logging/walked_log_directory.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/same_file.h"

namespace {

using log4cplus::helpers::Properties;

// A log directory the kit makes: shared and sticky, as the kit's log
// directories are; or writable by its owner alone, readable by all.
const mode_t kSharedDirectoryMode = 01777;
const mode_t kOwnerWritableDirectoryMode = 0755;
// Log4cplus's defaults and limits.
const long kMinimumRollingSize = 200 * 1024;
const long kDefaultRollingSize = 10 * 1024 * 1024;
// Lines kept before one write when ImmediateFlush is false.
const size_t kBufferSize = 8192;
// How long a line waits for the lock file's lock that another process holds.
const std::chrono::milliseconds kLockWait(1000);

// The settings for log4cplus's Appender base: everything but the lock file,
// which the kit opens itself.
Properties WithoutLockFile(const Properties& properties)
{
    Properties base(properties);
    base.removeProperty("UseLockFile");
    base.removeProperty("LockFile");
    return base;
}

// Writes size bytes of data to fd: 0, or the error number that stopped it.
int WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(written);
    }
    return 0;
}

// Takes a lock file's lock (as log4cplus's LockFile does: a record lock on
// the whole file) and holds it while it lives. Another process that holds
// it (the same user's, stopped, say) is waited for until the deadline, or
// not at all, and then the lock is not held.
class CHeldLock
{
public:
    CHeldLock(int fd, std::chrono::milliseconds wait) : m_fd(fd)
    {
        if (m_fd < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::chrono::milliseconds pause(1);
        while (!(m_held = Set(F_WRLCK)) && (errno == EACCES || errno == EAGAIN) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    ~CHeldLock()
    {
        if (m_held) Set(F_UNLCK);
    }
    CHeldLock(const CHeldLock&) = delete;
    CHeldLock& operator=(const CHeldLock&) = delete;

    bool Held() const { return m_held; }

private:
    bool Set(short type) const
    {
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        int result;
        while ((result = fcntl(m_fd, F_SETLK, &lock)) != 0 && errno == EINTR) {
        }
        return result == 0;
    }

    int m_fd;
    bool m_held = false;
};

// FileAppender: File, Append, ImmediateFlush, ReopenDelay, UseLockFile,
// LockFile, and the base's layout, Threshold and filters. The rolling
// appenders build on it: they choose the file lines go to and roll it over.
class CFileAppender : public log4cplus::Appender
{
public:
    CFileAppender(const Properties& properties, const FileAppenderClass& row)
        : CFileAppender(properties, row, row.naming)
    {
        OpenFirst(GetFileName(m_setting.c_str()));
    }
    // Closed already (CClosedWhole): only the files are left.
    ~CFileAppender() override { CloseFiles(); }

    void close() override
    {
        const log4cplus::thread::MutexGuard guard(access_mutex);
        if (closed) return;
        AtClose(std::time(nullptr));
        Flush();
        closed = true;
    }

protected:
    // Takes the settings of an appender of the class row; the directory of
    // the file named by the setting naming is walked to (made with the
    // class's mode when missing) and held, and so is the lock file's.
    CFileAppender(const Properties& properties, const FileAppenderClass& row, const char* naming)
        : Appender(WithoutLockFile(properties)),
          m_setting(properties.getProperty(naming)),
          m_append(row.appendByDefault)
    {
        properties.getBool(m_append, "Append");
        properties.getBool(m_immediateFlush, "ImmediateFlush");
        properties.getInt(m_reopenDelay, "ReopenDelay");
        std::string problem;
        if (!m_directory.Open(DirectoryOf(m_setting), row.directoryMode, &problem)) {
            SayOnce(log4cplus::ERROR_LOG_LEVEL, LogFileRefusal(PrintableName(m_setting), problem));
            return;
        }
        if (!LockFileOf(properties, &m_lockFile)) return;
        m_lockFd = OpenLockFile(m_lockFile, &m_lockDirectory, &problem);
        if (m_lockFd < 0) SayOnce(log4cplus::ERROR_LOG_LEVEL, LogFileRefusal(PrintableName(m_lockFile), problem));
    }

    // The first file, name in the directory: emptied unless Append.
    void OpenFirst(const std::string& name)
    {
        m_wanted = name;
        if (m_directory.IsOpen()) SwitchTo(name, !m_append, std::time(nullptr));
    }

    // Before and after each line, at when: the rolling appenders roll over
    // here.
    virtual void BeforeLine(std::time_t when) { static_cast<void>(when); }
    virtual void AfterLine(std::time_t when) { static_cast<void>(when); }
    virtual void AtClose(std::time_t when) { static_cast<void>(when); }

    // Makes name the file lines go to, opened for appending (emptied when
    // truncate). An entry at name the kit may not use (another user's, the
    // kit user's own linked elsewhere or not to be had) stays whole, and the
    // lines go to a file of the kit's beside it, with one line saying which
    // and why: no configured log goes silent. When no file can be had, the
    // current file, if any, stays, one line says why, and it is tried again
    // after ReopenDelay.
    bool SwitchTo(const std::string& name, bool truncate, std::time_t now)
    {
        m_wanted = name;
        std::string problem;
        std::string opened = name;
        int fd = m_directory.OpenFile(name, EntryName::LogFile, truncate, &problem);
        if (fd < 0 && m_directory.Exists(name)) fd = m_directory.OpenBeside(name, &opened, &problem);
        if (fd < 0) {
            std::string line = LogFileRefusal(m_directory.PathOf(name), problem);
            if (m_fd >= 0) line += "; строки пишутся дальше в " + m_directory.PathOf(m_current);
            SayOnce(log4cplus::ERROR_LOG_LEVEL, line);
            m_retryAt = now + m_reopenDelay;
            return false;
        }
        Flush();
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
        m_current = opened;
        m_insteadOf = opened != name ? name : "";
        m_said.clear();
        if (opened != name)
            SayOnce(log4cplus::WARN_LOG_LEVEL, LogFileRefusal(m_directory.PathOf(name), problem) +
                                                   "; строки пишутся в " + m_directory.PathOf(opened));
        return true;
    }

    // Whether lines go to the file they should: the one at m_wanted or one
    // made beside it in its place.
    bool AtWanted() const { return m_fd >= 0 && (m_current == m_wanted || m_insteadOf == m_wanted); }

    // Whether the file at m_current is still the one lines go to: another
    // appender or process that shares it may have moved it at its own
    // rollover, and the lines went with it.
    bool HoldsCurrent() const
    {
        struct stat named;
        struct stat held;
        return m_fd >= 0 && m_directory.Describe(m_current, &named) && fstat(m_fd, &held) == 0 && SameFile(named, held);
    }

    // The current file now has the name name.
    void Renamed(const std::string& name)
    {
        m_current = name;
        m_insteadOf.clear();
    }

    // Says line on the root logger and log4cplus's own log, unless it was
    // the last one said and no file was had since.
    void SayOnce(log4cplus::LogLevel level, const std::string& line)
    {
        if (line == m_said) return;
        m_said = line;
        SayAboutLogFile(level, line);
    }

    // Says why a rollover did not happen: the current file grows on.
    void KeepWriting(const std::string& problem, std::time_t now)
    {
        SayOnce(log4cplus::WARN_LOG_LEVEL, "Файл журнала " + m_directory.PathOf(m_current) + " не сменён: " + problem +
                                               "; строки пишутся дальше в нём");
        m_retryAt = now + m_reopenDelay;
    }

    // Moves the file at name (when there: base, or the file made in its
    // place) to base.1, and base's older copies of the kit's one number on,
    // the oldest gone. Another user's entry at a backup's name stays where
    // it is and ends the row there: what comes to its name goes beside it,
    // and the kit's own file beside it is the oldest then. Every move is a
    // rename: a process that still writes a file writes on into it. False,
    // with *problem saying why, when anything cannot move.
    bool MoveToBackup(const std::string& base, const std::string& name, int maxIndex, std::string* problem)
    {
        const std::string dot = base + ".";
        int last = 1;
        while (last < std::max(maxIndex, 1) && TakesBackup(dot + std::to_string(last))) ++last;
        const std::string oldest = dot + std::to_string(last);
        if (TakesBackup(oldest) ? !m_directory.Remove(oldest, problem) : !m_directory.RemoveOwnBeside(oldest, problem))
            return false;
        std::string went;
        for (int i = last - 1; i >= 1; --i) {
            const std::string from = dot + std::to_string(i);
            if (m_directory.Exists(from) && !m_directory.Rename(from, dot + std::to_string(i + 1), &went, problem))
                return false;
        }
        return !m_directory.Exists(name) || m_directory.Rename(name, dot + "1", &went, problem);
    }

    // Whether the backup's name is free or the kit's own file's.
    bool TakesBackup(const std::string& name) const
    {
        struct stat info;
        return !m_directory.Describe(name, &info) ||
               ActionFor(EntryName::LogBackup, ClassifyEntry(info)) == EntryAction::Use;
    }

    // Moves the current file to the name to, renamed with its inode, so
    // that every appender and process still writing it writes on into it:
    // when something stands at to (the kit's own file of an earlier run of
    // the period, another user's entry), to a free name beside it, with a
    // line when it is another user's. Nothing to move when the file was
    // moved already by another that shares it. False, with *problem saying
    // why, when it cannot move: the current file stays as it was.
    bool MoveCurrentTo(const std::string& to, std::string* problem)
    {
        Flush();
        if (!HoldsCurrent()) {
            m_current.clear();
            m_insteadOf.clear();
            return true;
        }
        struct stat there;
        const bool anotherUsers = m_directory.Describe(to, &there) && !m_directory.IsOwnFile(to);
        std::string went;
        if (!m_directory.Rename(m_current, to, &went, problem)) return false;
        if (anotherUsers)
            SayOnce(log4cplus::WARN_LOG_LEVEL,
                    "Файл журнала " + m_directory.PathOf(to) +
                        " не используется: " + EntryLine(EntryName::LogFile, m_directory.PathOf(to), there) +
                        "; строки " + m_directory.PathOf(m_current) + " перенесены в " + m_directory.PathOf(went));
        Renamed(went);
        return true;
    }

    // Writes what the buffer holds.
    void Flush()
    {
        if (m_fd < 0 || m_buffer.empty()) return;
        if (const int error = WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
            SayOnce(log4cplus::ERROR_LOG_LEVEL, "Файл журнала " + m_directory.PathOf(m_current) +
                                                    ": строки не записаны (" + ErrnoText(error) + ")");
            ::close(m_fd);
            m_fd = -1;
            m_retryAt = std::time(nullptr) + m_reopenDelay;
        }
        m_buffer.clear();
    }

    // The current file's size, with what is not written yet.
    long CurrentSize() const
    {
        struct stat info;
        if (m_fd < 0 || fstat(m_fd, &info) != 0) return 0;
        return static_cast<long>(info.st_size) + static_cast<long>(m_buffer.size());
    }

    bool Retrying(std::time_t now) const { return now < m_retryAt; }

    CWalkedLogDirectory m_directory;
    std::string m_setting;    // the naming setting, as configured
    std::string m_current;    // the name in the directory lines go to
    std::string m_wanted;     // the name they should go to
    std::string m_insteadOf;  // the name another user's entry holds, m_current made in its place
    int m_fd = -1;

private:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        {
            const std::time_t when = log4cplus::helpers::to_time_t(event.getTimestamp());
            const CHeldLock held(m_lockFd, m_lockStalled ? std::chrono::milliseconds(0) : kLockWait);
            NoteLock(held);
            if (m_directory.IsOpen()) {
                BeforeLine(when);
                if (!AtWanted() && !Retrying(when)) SwitchTo(m_wanted, false, when);
                if (m_fd >= 0) {
                    m_buffer += formatEvent(event);
                    if (m_immediateFlush || m_buffer.size() >= kBufferSize) Flush();
                    AfterLine(when);
                }
            }
        }
        // Outside the lock, and only while this appender has a file: the
        // lines about its files may come back to it.
        if (m_fd >= 0) SayKeptOnRootLogger();
    }

    // A lock another process holds past the wait costs one wait: the line
    // goes in without it rather than stall every thread that logs or be
    // lost, and so do the next ones, each trying it once, until it is had
    // again.
    void NoteLock(const CHeldLock& held)
    {
        if (m_lockFd < 0 || held.Held() == !m_lockStalled) return;
        m_lockStalled = !held.Held();
        if (m_lockStalled)
            SayOnce(log4cplus::WARN_LOG_LEVEL, "Блокировка файла " + PrintableName(m_lockFile) + " не получена за " +
                                                   std::to_string(kLockWait.count()) +
                                                   " мс: строки пишутся без неё, пока её держит другой процесс");
    }

    void CloseFiles()
    {
        if (m_fd >= 0) ::close(m_fd);
        if (m_lockFd >= 0) ::close(m_lockFd);
        m_fd = m_lockFd = -1;
    }

    bool m_append = false;
    bool m_immediateFlush = true;
    int m_reopenDelay = 1;
    std::time_t m_retryAt = 0;
    std::string m_buffer;
    std::string m_said;  // the line said last
    std::string m_lockFile;
    CWalkedLogDirectory m_lockDirectory;
    int m_lockFd = -1;
    bool m_lockStalled = false;
};

// RollingFileAppender: MaxFileSize ("10MB", "200KB", at least 200KB),
// MaxBackupIndex (at least 1): past the size the file becomes File.1, the
// older ones File.2 and on.
class CRollingFileAppender : public CFileAppender
{
public:
    CRollingFileAppender(const Properties& properties, const FileAppenderClass& row)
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
        if (!MoveToBackup(m_wanted, m_current, m_maxBackupIndex, &problem)) {
            KeepWriting(problem, when);
            return;
        }
        Renamed(m_wanted + ".1");
        SwitchTo(m_wanted, false, when);
    }

    long m_maxFileSize = kDefaultRollingSize;
    int m_maxBackupIndex = 1;
};

// DailyRollingFileAppender: Schedule (MONTHLY, WEEKLY, DAILY, TWICE_DAILY,
// HOURLY, MINUTELY), DatePattern, MaxBackupIndex (10), RollOnClose (true):
// at a new period File becomes File.<the period's date>, an earlier one of
// that name File.<date>.1 and on.
class CDailyRollingFileAppender : public CFileAppender
{
public:
    CDailyRollingFileAppender(const Properties& properties, const FileAppenderClass& row)
        : CFileAppender(properties, row, row.naming)
    {
        // Read without regard to case, as log4cplus reads it.
        const std::string schedule = properties.getProperty("Schedule");
        for (const PeriodName& period : kPeriods)
            if (strcasecmp(schedule.c_str(), period.schedule) == 0) m_period = static_cast<Period>(&period - kPeriods);
        if (!schedule.empty() && strcasecmp(schedule.c_str(), PeriodNameOf(m_period).schedule) != 0)
            log4cplus::helpers::getLogLog().warn("Schedule " + schedule + " неизвестен, принят DAILY");
        m_datePattern = properties.getProperty("DatePattern");
        if (m_datePattern.empty()) m_datePattern = PeriodNameOf(m_period).datePattern;
        properties.getInt(m_maxBackupIndex, "MaxBackupIndex");
        properties.getBool(m_rollOnClose, "RollOnClose");
        StartPeriod(std::time(nullptr));
        OpenFirst(GetFileName(m_setting.c_str()));
    }

private:
    void BeforeLine(std::time_t when) override
    {
        if (when >= m_next) RollOver(when, true);
    }

    void AtClose(std::time_t when) override
    {
        if (m_rollOnClose) RollOver(when, false);
    }

    void StartPeriod(std::time_t when)
    {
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
            const bool ready = !HoldsCurrent() || MoveToBackup(m_scheduled, m_scheduled, m_maxBackupIndex, &problem);
            if (!ready || !MoveCurrentTo(m_scheduled, &problem)) KeepWriting(problem, when);
        }
        StartPeriod(when);
        if (reopen && !AtWanted()) SwitchTo(m_wanted, false, when);
    }

    Period m_period = Period::Daily;
    std::string m_datePattern;
    int m_maxBackupIndex = 10;
    bool m_rollOnClose = true;
    std::string m_scheduled;  // the name File takes at the period's end
    std::time_t m_next = 0;
};

// TimeBasedRollingFileAppender: FilenamePattern (its "%d{...}" dates the
// file, and the shortest unit there is the period), File (when given,
// lines go there and it takes the period's name at its end), MaxHistory
// (10: files of periods further back are removed, at the start and at each
// rollover), CleanHistoryOnStart (false: at the start, every earlier
// period's file), RollOnClose (true).
class CTimeBasedRollingFileAppender : public CFileAppender
{
public:
    CTimeBasedRollingFileAppender(const Properties& properties, const FileAppenderClass& row)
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
        const std::time_t now = std::time(nullptr);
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
            if (old != m_current && m_directory.IsOwnFile(old)) m_directory.Remove(old, &problem);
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

// The appender log4cplus makes of a class: closed, and so rolled over as
// its settings say, while the whole of it still stands. Log4cplus's
// appenders close in each class's own destructor, where the parts of a
// derived class are gone already; made here, no class has to remember it.
template <class Appender>
class CClosedWhole final : public Appender
{
public:
    using Appender::Appender;
    ~CClosedWhole() override { this->destructorImpl(); }
};

template <class Appender>
log4cplus::Appender* Make(const Properties& settings, const FileAppenderClass& row)
{
    return new CClosedWhole<Appender>(settings, row);
}

const FileAppenderClass kClasses[] = {
    {"log4cplus::FileAppender", "qor::FileAppender", "File", false, kSharedDirectoryMode, false, &Make<CFileAppender>},
    {"log4cplus::RollingFileAppender", "qor::RollingFileAppender", "File", false, kOwnerWritableDirectoryMode, true,
     &Make<CRollingFileAppender>},
    {"log4cplus::DailyRollingFileAppender", "qor::DailyRollingFileAppender", "File", false, kOwnerWritableDirectoryMode,
     true, &Make<CDailyRollingFileAppender>},
    {"log4cplus::TimeBasedRollingFileAppender", "qor::TimeBasedRollingFileAppender", "FilenamePattern", true,
     kOwnerWritableDirectoryMode, true, &Make<CTimeBasedRollingFileAppender>},
};

// Log4cplus's factory of one of the kit's classes, under its own name.
class CAppenderFactory final : public log4cplus::spi::AppenderFactory
{
public:
    explicit CAppenderFactory(const FileAppenderClass& row) : m_row(row), m_name(row.ownName) {}

    log4cplus::SharedAppenderPtr createObject(const Properties& settings) override
    {
        return log4cplus::SharedAppenderPtr(m_row.make(settings, m_row));
    }
    const log4cplus::tstring& getTypeName() const override { return m_name; }

private:
    const FileAppenderClass& m_row;
    const log4cplus::tstring m_name;
};

bool RegisterOnce()
{
    // Another of the kit's modules did, and stays loaded for them.
    if (log4cplus::spi::getAppenderFactoryRegistry().exists(kClasses[0].ownName)) return true;
    // The table the factories make their appenders from lies in this module.
    if (!KeepModuleLoaded(kClasses)) return false;
    for (const FileAppenderClass& row : kClasses)
        log4cplus::spi::getAppenderFactoryRegistry().put(std::make_unique<CAppenderFactory>(row));
    return true;
}

}  // namespace

const FileAppenderClass* FindFileAppenderClass(const std::string& appenderClass)
{
    for (const FileAppenderClass& known : kClasses)
        if (appenderClass == known.log4cplusName || appenderClass == known.ownName) return &known;
    return nullptr;
}

bool LockFileOf(const Properties& settings, std::string* path)
{
    bool lock = false;
    if (!settings.getBool(lock, "UseLockFile") || !lock) return false;
    *path = settings.getProperty("LockFile");
    if (path->empty() && !settings.getProperty("File").empty()) *path = settings.getProperty("File") + ".lock";
    return true;
}

int OpenLockFile(const std::string& path, CWalkedLogDirectory* directory, std::string* problem)
{
    return directory->Open(DirectoryOf(path), kSharedDirectoryMode, problem)
               ? directory->OpenFile(GetFileName(path.c_str()), EntryName::LogFile, false, problem)
               : -1;
}

bool RegisterOwnFileAppenders(std::string* problem)
{
    static const bool registered = RegisterOnce();
    if (!registered) *problem = "модуль журналов нельзя оставить загруженным";
    return registered;
}
