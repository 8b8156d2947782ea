// State of the whole process that a test changes (the working directory, the
// umask, the locale, the time zone, a signal's disposition, standard error),
// put back when the guard ends, whether the test passed, failed an assertion or threw: the
// cases after it in the same process must not inherit it.
#pragma once

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

// The working directory is dir while this lives.
class CWorkingDirectory
{
public:
    explicit CWorkingDirectory(const std::string& dir)
        : m_previous(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_entered(m_previous >= 0 && chdir(dir.c_str()) == 0)
    {
    }
    ~CWorkingDirectory()
    {
        if (m_previous < 0) return;
        if (m_entered && fchdir(m_previous) != 0) {
            // Nothing better to do in a destructor; the next case's own
            // guard sets the directory it needs.
        }
        close(m_previous);
    }
    CWorkingDirectory(const CWorkingDirectory&) = delete;
    CWorkingDirectory& operator=(const CWorkingDirectory&) = delete;

    // Whether the process is in dir now.
    bool Entered() const { return m_entered; }

private:
    int m_previous;
    bool m_entered;
};

// The process's umask is mask while this lives.
class CUmask
{
public:
    explicit CUmask(mode_t mask) : m_previous(umask(mask)) {}
    ~CUmask() { umask(m_previous); }
    CUmask(const CUmask&) = delete;
    CUmask& operator=(const CUmask&) = delete;

private:
    mode_t m_previous;
};

// Whatever the test sets with setlocale is undone when this ends.
class CProcessLocale
{
public:
    CProcessLocale() : m_previous(setlocale(LC_ALL, nullptr)) {}
    ~CProcessLocale() { setlocale(LC_ALL, m_previous.c_str()); }
    CProcessLocale(const CProcessLocale&) = delete;
    CProcessLocale& operator=(const CProcessLocale&) = delete;

private:
    std::string m_previous;
};

// The process's time zone is zone (a TZ value) while this lives.
class CTimeZone
{
public:
    explicit CTimeZone(const char* zone) : m_had(getenv("TZ") != nullptr), m_previous(m_had ? getenv("TZ") : "")
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CTimeZone()
    {
        if (m_had)
            setenv("TZ", m_previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    CTimeZone(const CTimeZone&) = delete;
    CTimeZone& operator=(const CTimeZone&) = delete;

private:
    bool m_had;
    std::string m_previous;
};

// Standard error goes to GoogleTest's capture while this lives, and comes
// back when it ends, whatever the test did: a capture left running makes the
// next case that captures abort the whole program.
class CCapturedStderr
{
public:
    CCapturedStderr() { testing::internal::CaptureStderr(); }
    ~CCapturedStderr()
    {
        if (!m_taken) testing::internal::GetCapturedStderr();
    }
    CCapturedStderr(const CCapturedStderr&) = delete;
    CCapturedStderr& operator=(const CCapturedStderr&) = delete;

    // What was written to standard error, which is restored.
    std::string Take()
    {
        m_taken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool m_taken = false;
};

// SIGPIPE is ignored while at least one of these lives, in any thread; the
// disposition before the first comes back after the last.
class CSigpipeIgnored
{
public:
    CSigpipeIgnored()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (s_count++ == 0) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &s_previous);
        }
    }
    ~CSigpipeIgnored()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (--s_count == 0) sigaction(SIGPIPE, &s_previous, nullptr);
    }
    CSigpipeIgnored(const CSigpipeIgnored&) = delete;
    CSigpipeIgnored& operator=(const CSigpipeIgnored&) = delete;

private:
    static inline std::mutex s_mutex;
    static inline int s_count = 0;
    static inline struct sigaction s_previous = {};
};

}  // namespace test_support
