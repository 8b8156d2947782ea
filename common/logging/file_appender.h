#pragma once

// The kit's FileAppender, and what every file appender of the kit shares:
// the settings File, Append, ImmediateFlush, ReopenDelay, UseLockFile,
// LockFile and the base's layout, Threshold and filters; the directory
// held; the file lines go to, or the file beside what stands at its name;
// the lock file; and the one way the current file is moved (a rename that
// keeps its inode). The rolling appenders derive from it, each in a file of
// its own, with their rules for when and where the file rolls.

#include <log4cplus/appender.h>
#include <log4cplus/helpers/property.h>

#include <ctime>
#include <memory>
#include <string>

#include "common/logging/file_appenders.h"
#include "common/logging/walked_log_directory.h"

class CHeldLock;
class CPatternLayout;

class CFileAppender : public log4cplus::Appender
{
public:
    CFileAppender(const log4cplus::helpers::Properties& properties, const FileAppenderClass& row);
    // Closed already (CClosedWhole): only the files are left.
    ~CFileAppender() override;

    void close() override;
    // The kit's own layout is written through straight, not through a
    // stream: which one it is, is looked up here, once per layout set.
    void setLayout(std::unique_ptr<log4cplus::Layout> layout) override;

protected:
    // Takes the settings of an appender of the class row; the directory of
    // the file named by the setting naming is walked to (made with the
    // class's mode when missing) and held, and so is the lock file's.
    CFileAppender(const log4cplus::helpers::Properties& properties, const FileAppenderClass& row, const char* naming);

    // The first file, name in the directory: emptied unless Append.
    void OpenFirst(const std::string& name);

    // Before and after each line, at when, and at the close: the rolling
    // appenders roll over here.
    virtual void BeforeLine(std::time_t when);
    virtual void AfterLine(std::time_t when);
    virtual void AtClose(std::time_t when);

    // Makes name the file lines go to, opened for appending (emptied when
    // truncate). An entry at name the kit may not use (another user's, the
    // kit user's own linked elsewhere or not to be had) stays whole, and the
    // lines go to a file of the kit's beside it, with one line saying which
    // and why: no configured log goes silent. When no file can be had, the
    // current file, if any, stays, one line says why, and it is tried again
    // after ReopenDelay.
    bool SwitchTo(const std::string& name, bool truncate, std::time_t now);

    // Whether lines go to the file they should: the one at m_wanted or one
    // made beside it in its place.
    bool AtWanted() const { return m_fd >= 0 && (m_current == m_wanted || m_insteadOf == m_wanted); }

    // Whether the file at m_current is still the one lines go to: another
    // appender or process that shares it may have moved it at its own
    // rollover, and the lines went with it.
    bool HoldsCurrent() const;

    // Whether the current file has lost its last name (the archiver packed
    // and removed it after its day): a line written into it is kept
    // nowhere, so the next goes to the file at its name again.
    bool CurrentRemoved() const;

    // The current file now has the name name.
    void Renamed(const std::string& name);

    // Moves the current file to the name to, renamed with its inode, so
    // that every appender and process still writing it writes on into it:
    // when something stands at to (the kit's own file of an earlier run,
    // another user's entry), to a free name beside it, with a line when it
    // is another user's. Nothing to move when the file was moved already by
    // another that shares it. False, with *problem saying why, when it
    // cannot move: the current file stays as it was.
    bool MoveCurrentTo(const std::string& to, std::string* problem);

    // Says line on the root logger and log4cplus's own log, unless it was
    // the last one said and no file was had since.
    void SayOnce(log4cplus::LogLevel level, const std::string& line);

    // Says why a rollover did not happen: the current file grows on.
    void KeepWriting(const std::string& problem, std::time_t now);

    // Writes what the buffer holds.
    void Flush();

    // The current file's size, with what is not written yet.
    long CurrentSize() const;

    bool Retrying(std::time_t now) const { return now < m_retryAt; }

    CWalkedLogDirectory m_directory;
    std::string m_setting;    // the naming setting, as configured
    std::string m_current;    // the name in the directory lines go to
    std::string m_wanted;     // the name they should go to
    std::string m_insteadOf;  // the name another user's entry holds, m_current made in its place
    int m_fd = -1;

private:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override;

    // A lock another process holds past the wait costs one wait: the line
    // goes in without it rather than stall every thread that logs or be
    // lost, and so do the next ones, each trying it once, until it is had
    // again.
    void NoteLock(const CHeldLock& held);

    CPatternLayout* m_ownLayout = nullptr;  // layout, when it is the kit's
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

// Makes an appender of the class Appender, closed whole, for the table of
// classes (FileAppenderClass::make).
template <class Appender>
log4cplus::Appender* MakeClosedWhole(const log4cplus::helpers::Properties& settings, const FileAppenderClass& row)
{
    return new CClosedWhole<Appender>(settings, row);
}
