#include "common/logging/file_appender.h"

#include <fcntl.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/spi/loggingevent.h>
#include <log4cplus/thread/syncprims.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "common/foreign_entry.h"
#include "common/logging/file_appenders.h"
#include "common/logging/log_file_lines.h"
#include "common/logging/pattern_layout.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/same_file.h"
#include "common/system_text.h"
#include "common/wall_clock.h"
#include "common/write_all.h"

using log4cplus::helpers::Properties;

namespace {

// Lines kept before one write when ImmediateFlush is false.
const size_t kBufferSize = 8192;
// How long a line waits for the lock file's lock that another process holds.
const std::chrono::milliseconds kLockWait(1000);
// The lines of this process that have waited for a lock file's lock
// (LockFileWaits).
std::atomic<unsigned long> g_lockWaits{0};

// The settings for log4cplus's Appender base: everything but the lock file,
// which the kit opens itself.
Properties WithoutLockFile(const Properties& properties)
{
    Properties base(properties);
    base.removeProperty("UseLockFile");
    base.removeProperty("LockFile");
    return base;
}

}  // namespace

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
        // With a wait of 0 the deadline has passed by the first check, so the lock is tried
        // exactly once.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::chrono::milliseconds pause(1);
        bool waited = false;
        // Only a lock held elsewhere is worth waiting for; another error, such as a bad
        // descriptor, ends the loop at once.
        while (!(m_held = Set(F_WRLCK)) && (errno == EACCES || errno == EAGAIN) &&
               std::chrono::steady_clock::now() < deadline) {
            if (!waited) ++g_lockWaits;
            waited = true;
            std::this_thread::sleep_for(pause);
            // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, so a short hold costs little and a
            // long one does not keep the processor busy.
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
        // The zeroed start and length make the lock cover the file from its first byte to its end,
        // however far it grows.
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

CFileAppender::CFileAppender(const Properties& properties, const FileAppenderClass& row)
    : CFileAppender(properties, row, row.naming)
{
    OpenFirst(GetFileName(m_setting.c_str()));
}

CFileAppender::CFileAppender(const Properties& properties, const FileAppenderClass& row, const char* naming)
    : Appender(WithoutLockFile(properties)),
      m_setting(properties.getProperty(naming)),
      m_ownLayout(dynamic_cast<CPatternLayout*>(layout.get())),
      m_append(row.appendByDefault)
{
    properties.getBool(m_append, "Append");
    properties.getBool(m_immediateFlush, "ImmediateFlush");
    properties.getInt(m_reopenDelay, "ReopenDelay");
    if (std::unique_ptr<ReachedAppenderFiles> reached = TakeAppenderFiles(properties)) {
        m_directory = std::move(reached->directory);
        m_lockDirectory = std::move(reached->lockDirectory);
        // The swap leaves -1 in reached, whose destructor would otherwise close the descriptor now
        // in use here.
        std::swap(m_lockFd, reached->lockFd);
        if (m_lockFd >= 0) LockFileOf(properties, &m_lockFile);
        return;
    }
    std::string problem;
    // The appender is still built without its directory; OpenFirst and append test IsOpen and then
    // leave files alone.
    if (!m_directory.Open(DirectoryOf(m_setting), kLogDirectoryMode, &problem)) {
        SayOnce(log4cplus::ERROR_LOG_LEVEL, LogFileRefusal(PrintableName(m_setting), problem));
        return;
    }
    if (!LockFileOf(properties, &m_lockFile)) return;
    m_lockFd = OpenLockFile(m_lockFile, &m_lockDirectory, &problem);
    // A lock file that cannot be had does not stop the log: with m_lockFd negative, CHeldLock
    // takes nothing and lines are written without it.
    if (m_lockFd < 0) SayOnce(log4cplus::ERROR_LOG_LEVEL, LogFileRefusal(PrintableName(m_lockFile), problem));
}

CFileAppender::~CFileAppender()
{
    if (m_fd >= 0) ::close(m_fd);
    if (m_lockFd >= 0) ::close(m_lockFd);
}

void CFileAppender::close()
{
    const log4cplus::thread::MutexGuard guard(access_mutex);
    if (closed) return;
    // A rollover here may rename the file, but the descriptor follows the inode, so the Flush
    // after it still reaches the same file.
    AtClose(wall_clock::NowSeconds());
    Flush();
    closed = true;
}

void CFileAppender::setLayout(std::unique_ptr<log4cplus::Layout> newLayout)
{
    // As the base sets it, under the lock every line is written under.
    const log4cplus::thread::MutexGuard guard(access_mutex);
    layout = std::move(newLayout);
    m_ownLayout = dynamic_cast<CPatternLayout*>(layout.get());
}

void CFileAppender::OpenFirst(const std::string& name)
{
    m_wanted = name;
    // Append=false counts only for this first opening; the reopening in append passes false for
    // truncate and so keeps what the file holds.
    if (m_directory.IsOpen()) SwitchTo(name, !m_append, wall_clock::NowSeconds());
}

void CFileAppender::BeforeLine(std::time_t) {}
void CFileAppender::AfterLine(std::time_t) {}
void CFileAppender::AtClose(std::time_t) {}

bool CFileAppender::SwitchTo(const std::string& name, bool truncate, std::time_t now)
{
    // Set before the file is tried, so that after a failure AtWanted is false and append knows to
    // try again.
    m_wanted = name;
    std::string problem;
    std::string opened = name;
    int fd = m_directory.OpenFile(name, EntryName::LogFile, truncate, &problem);
    // Beside what stands, or stood, at the name; not beside a file left as
    // it is only because repairs are held back.
    if (fd < 0 && errno != EBUSY && (errno == EEXIST || m_directory.Exists(name)))
        fd = m_directory.OpenBeside(name, &opened, &problem);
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
        SayOnce(log4cplus::WARN_LOG_LEVEL, LogFileRefusal(m_directory.PathOf(name), problem) + "; строки пишутся в " +
                                               m_directory.PathOf(opened) +
                                               m_directory.AdviceAfter(name, EntryName::LogFile));
    return true;
}

bool CFileAppender::HoldsCurrent() const
{
    struct stat named;
    struct stat held;
    // If another process renamed the file and made a new one at the old name, the name leads to
    // the new inode and m_fd to the old one, so the two differ.
    return m_fd >= 0 && m_directory.Describe(m_current, &named) && fstat(m_fd, &held) == 0 && SameFile(named, held);
}

bool CFileAppender::CurrentRemoved() const
{
    struct stat held;
    // A renamed file still has a link; the count is 0 only when no name is left.
    return m_fd >= 0 && fstat(m_fd, &held) == 0 && held.st_nlink == 0;
}

void CFileAppender::Renamed(const std::string& name)
{
    m_current = name;
    m_insteadOf.clear();
}

bool CFileAppender::MoveCurrentTo(const std::string& to, std::string* problem)
{
    Flush();
    if (!HoldsCurrent()) {
        // An empty m_current makes AtWanted false, so the caller goes on to open a new file. m_fd
        // stays open until SwitchTo replaces it.
        m_current.clear();
        m_insteadOf.clear();
        return true;
    }
    KitEntry there;
    // Looked up before the rename, and used only to decide whether a line is said. The name really
    // taken comes back in went, which may differ from to.
    const bool anotherUsers = m_directory.Look(to, EntryName::LogBackup, &there) &&
                              (there.found == EntryFound::AnotherUsers || there.found == EntryFound::RootsWhileNotRoot);
    std::string went;
    if (!m_directory.Rename(m_current, to, &went, problem)) return false;
    if (anotherUsers)
        SayOnce(log4cplus::WARN_LOG_LEVEL, "Строки " + m_directory.PathOf(m_current) + " перенесены в " +
                                               m_directory.PathOf(went) + ": " +
                                               m_directory.EntryLineOf(to, EntryName::LogFile, there.st));
    // Comes after the message, which still needs the old m_current.
    Renamed(went);
    return true;
}

void CFileAppender::SayOnce(log4cplus::LogLevel level, const std::string& line)
{
    if (line == m_said) return;
    m_said = line;
    SayAboutLogFile(level, line);
}

void CFileAppender::KeepWriting(const std::string& problem, std::time_t now)
{
    SayOnce(log4cplus::WARN_LOG_LEVEL, "Файл журнала " + m_directory.PathOf(m_current) + " не сменён: " + problem +
                                           "; строки пишутся дальше в нём");
    m_retryAt = now + m_reopenDelay;
}

void CFileAppender::Flush()
{
    if (m_fd < 0 || m_buffer.empty()) return;
    // A failed write gives up the file as well: m_fd becomes -1, and append opens the wanted file
    // again once the delay is over.
    if (const int error = WriteAll(m_fd, m_buffer)) {
        SayOnce(log4cplus::ERROR_LOG_LEVEL,
                "Файл журнала " + m_directory.PathOf(m_current) + ": строки не записаны (" + ErrnoText(error) + ")");
        ::close(m_fd);
        m_fd = -1;
        m_retryAt = wall_clock::NowSeconds() + m_reopenDelay;
    }
    // Emptied after a failure too, so lines that may be partly written are not repeated in the
    // next file.
    m_buffer.clear();
}

long CFileAppender::CurrentSize() const
{
    struct stat info;
    if (m_fd < 0 || fstat(m_fd, &info) != 0) return 0;
    // With 8000 bytes in the file and 300 in the buffer this gives 8300, so a size limit is judged
    // by all the lines accepted.
    return static_cast<long>(info.st_size) + static_cast<long>(m_buffer.size());
}

void CFileAppender::append(const log4cplus::spi::InternalLoggingEvent& event)
{
    {
        // Rollovers and retries in this method go by the event's own time, not by the clock at the
        // moment of writing.
        const std::time_t when = log4cplus::helpers::to_time_t(event.getTimestamp());
        // Taken before BeforeLine, so that a rollover and the line after it both happen under the
        // lock. Once a full wait has failed, later lines try only once.
        const CHeldLock held(m_lockFd, m_lockStalled ? std::chrono::milliseconds(0) : kLockWait);
        NoteLock(held);
        if (m_directory.IsOpen()) {
            BeforeLine(when);
            if (CurrentRemoved()) {
                ::close(m_fd);
                m_fd = -1;
            }
            // After a failure at second 100 with a delay of 1, lines stamped 100 do not try again
            // and one stamped 101 does. Until then lines go into the old file if one is open, and
            // are dropped if none is.
            if (!AtWanted() && !Retrying(when)) SwitchTo(m_wanted, false, when);
            if (m_fd >= 0) {
                if (m_ownLayout)
                    m_ownLayout->Format(m_buffer, event);
                else
                    m_buffer += formatEvent(event);
                // Checked only after a whole line was added: 8100 buffered bytes and a line of 120
                // make 8220, which are written together, with no line split at the limit.
                if (m_immediateFlush || m_buffer.size() >= kBufferSize) Flush();
                AfterLine(when);
            }
        }
    }
    // Outside the lock, and only while this appender has a file: the lines
    // about its files may come back to it.
    if (m_fd >= 0) SayKeptOnRootLogger();
}

void CFileAppender::NoteLock(const CHeldLock& held)
{
    // Goes on only when the state changes, so a lock held through a thousand lines is reported
    // once, and getting it back lets later lines wait in full again.
    if (m_lockFd < 0 || held.Held() == !m_lockStalled) return;
    m_lockStalled = !held.Held();
    if (m_lockStalled)
        SayOnce(log4cplus::WARN_LOG_LEVEL, "Блокировка файла " + PrintableName(m_lockFile) + " не получена за " +
                                               std::to_string(kLockWait.count()) +
                                               " мс: строки пишутся без неё, пока её держит другой процесс");
}

unsigned long LockFileWaits()
{
    return g_lockWaits;
}
