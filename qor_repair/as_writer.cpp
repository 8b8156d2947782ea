#include "as_writer.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <ctime>

#include "common/user_name.h"
#include "common/write_all.h"
#include "entry_aside.h"
#include "no_user.h"
#include "repair_lines.h"
#include "repair_user.h"

namespace qor_repair {

namespace {

// The descriptors from first to last closed: one by one, up to the
// process's limit, where the system has no close_range (an emulator's).
bool CloseRange(unsigned int first, unsigned int last)
{
    if (close_range(first, last, 0) == 0) return true;
    if (errno != ENOSYS) return false;
    const int64_t limit = sysconf(_SC_OPEN_MAX);
    for (int64_t fd = first; fd <= int64_t{last} && fd < limit; ++fd) close(static_cast<int>(fd));
    return true;
}

// Every descriptor but those in keep closed.
bool CloseAllBut(std::vector<int> keep)
{
    std::sort(keep.begin(), keep.end());
    unsigned int from = 0;
    for (const int fd : keep) {
        const auto at = static_cast<unsigned int>(fd);
        if (at > from && !CloseRange(from, at - 1)) return false;
        from = at + 1;
    }
    return CloseRange(from, UINT_MAX);
}

// Root's special treatment gone for good: no uid change keeps or gives
// back a capability, and no program run (none is) gains one.
const unsigned long kSecureBits = SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP_LOCKED |
                                  SECBIT_KEEP_CAPS_LOCKED | SECBIT_NO_CAP_AMBIENT_RAISE |
                                  SECBIT_NO_CAP_AMBIENT_RAISE_LOCKED;

// Every capability out of this process's bounding and ambient sets, and
// root's special treatment locked off: done while it still has
// CAP_SETPCAP, before its uid changes.
bool DropCapabilityBounds()
{
    for (unsigned long cap = 0; prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    return prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECUREBITS, kSecureBits, 0, 0, 0) == 0;
}

// The effective, permitted and inheritable capabilities emptied: a change
// of uid away from root empties only the first two, and a reading that
// keeps root's uid changes none.
bool ClearCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, none) == 0;
}

// This process made writer's alone, as the call says; false when a step
// fails.
bool BecomeWriter(const Writer& writer, pid_t parent)
{
    // The death signal goes with a change of credentials, and so does
    // whether it may be dumped: set after it. A session of its own: root's
    // terminal is no controlling terminal of it.
    return setsid() >= 0 && setgroups(0, nullptr) == 0 && setresgid(writer.gid, writer.gid, writer.gid) == 0 &&
           DropCapabilityBounds() && setresuid(writer.uid, writer.uid, writer.uid) == 0 && ClearCapabilities() &&
           prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 &&
           prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
}

// A settings file's reading: what the kit reads whole is a few kilobytes.
const int kSettingsCpuSeconds = 5;
const int64_t kSettingsWallSeconds = 150;

}  // namespace

std::string Encoded(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) text += std::to_string(word.size()) + '\n' + word;
    return text;
}

// What Encoded gave: false when text is not that.
bool Decoded(const std::string& text, std::vector<std::string>* words)
{
    for (size_t at = 0; at < text.size();) {
        const size_t line = text.find('\n', at);
        size_t size = 0;
        if (line == std::string::npos || !ReadCount(text.substr(at, line - at), &size) || size > text.size() - line - 1)
            return false;
        words->push_back(text.substr(line + 1, size));
        at = line + 1 + size;
    }
    return true;
}

namespace {

// SIGCHLD held back from this thread while a reading runs, and told of on
// a descriptor instead, so that the child's stop wakes the wait as its end
// does (waitpid alone is told of a stop only when asked). Held back from
// before the fork: no stop of the child goes untold.
class ChildSignals
{
public:
    ChildSignals()
    {
        sigemptyset(&m_child);
        sigaddset(&m_child, SIGCHLD);
        const int error = pthread_sigmask(SIG_BLOCK, &m_child, &m_before);
        if (error != 0) {
            errno = error;
            ThrowErrno("");
        }
        m_fd = HeldFd(signalfd(-1, &m_child, SFD_NONBLOCK | SFD_CLOEXEC));
        if (m_fd.Get() < 0) {
            const int failed = errno;
            pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
            errno = failed;
            ThrowErrno("");
        }
    }
    ~ChildSignals()
    {
        m_fd = HeldFd();
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;

    int Fd() const { return m_fd.Get(); }
    // The mask as it was, which the child takes back.
    const sigset_t& Before() const { return m_before; }
    // What was told read: the signal that stopped child, where it said so
    // (the child may be going on again by now); else 0.
    int StoppedBy(pid_t child) const
    {
        int stopped = 0;
        signalfd_siginfo told;
        while (read(m_fd.Get(), &told, sizeof told) == sizeof told)
            if (static_cast<pid_t>(told.ssi_pid) == child && told.ssi_code == CLD_STOPPED)
                stopped = static_cast<int>(told.ssi_status);
        return stopped;
    }

private:
    sigset_t m_child;
    sigset_t m_before;
    HeldFd m_fd;
};

// A wait looks at the child again at least this often, whatever it is told:
// a SIGCHLD another thread took is made up for (the repair runs one).
const int kLookAgainMilliseconds = 5000;

// How a child's watch ended.
struct Watched
{
    int status = 0;     // as wait4 gave it once the child ended
    rusage usage = {};  // its processor time among it
    // Where the watch ended it as it stopped: the signal that stopped it, -1
    // where it went on again before that was told; else 0.
    int stoppedBy = 0;
    bool late = false;     // the watch ended it as until passed
    bool atBound = false;  // the watch ended it as its processor clock reached the bound
};

// The processor time the child whose clock is clock has left before bound,
// as that clock gives it (the scheduler's exact count, which wait4 gives
// too); false where it cannot be read (the child is gone).
bool CpuLeft(clockid_t clock, std::chrono::nanoseconds bound, std::chrono::nanoseconds* left)
{
    timespec used;
    if (clock_gettime(clock, &used) != 0) return false;
    *left = bound - (std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec));
    return true;
}

// The child waited for, reaped, in *watched, as what it wrote on readFd
// goes to heard: ended at once where it stops, where its processor clock
// reaches cpuBound (atBound), and where until passes first. The time heard
// takes (root's output, which root may page through) is not the child's:
// until moves on by it. A child that stopped and went on again, then ended
// by itself, is judged by that end.
Watched Watch(pid_t child, int readFd, const ChildSignals& signals, std::chrono::nanoseconds cpuBound,
              std::chrono::steady_clock::time_point until, const std::function<void(std::string_view)>& heard)
{
    Watched watched;
    bool reaped = false;
    bool open = true;
    char chunk[4096];
    clockid_t clock;
    const bool clocked = clock_getcpuclockid(child, &clock) == 0;
    const auto end = [&](bool atBound) {
        kill(child, SIGKILL);
        while (wait4(child, &watched.status, 0, &watched.usage) < 0)
            if (errno != EINTR) ThrowErrno("");
        // It may have ended by itself between the look and the kill: then
        // its own end judges it.
        watched.atBound = atBound && WIFSIGNALED(watched.status) && WTERMSIG(watched.status) == SIGKILL;
        return watched;
    };
    for (;;) {
        if (!reaped) {
            int status = 0;
            const pid_t got = wait4(child, &status, WNOHANG | WUNTRACED | WCONTINUED, &watched.usage);
            if (got < 0 && errno != EINTR) ThrowErrno("");
            // Going on again: stopped in between.
            if (got == child && WIFCONTINUED(status) && watched.stoppedBy == 0) watched.stoppedBy = -1;
            if (got == child && WIFSTOPPED(status)) watched.stoppedBy = WSTOPSIG(status);
            if (got == child && (WIFEXITED(status) || WIFSIGNALED(status))) {
                watched.status = status;
                watched.stoppedBy = 0;
                reaped = true;
            }
        }
        if (reaped && !open) return watched;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (!reaped && watched.stoppedBy != 0) return end(false);
        if (!reaped && left.count() <= 0) {
            watched.late = true;
            return end(false);
        }
        // A child computes no faster than the clock on the wall runs (it has
        // one thread): it is looked at again once it could have used the
        // processor time it has left.
        std::chrono::nanoseconds cpuLeft = cpuBound;
        if (!reaped && clocked && CpuLeft(clock, cpuBound, &cpuLeft) && cpuLeft.count() <= 0) return end(true);
        const auto wait = std::min({left, std::chrono::ceil<std::chrono::milliseconds>(cpuLeft),
                                    std::chrono::milliseconds(kLookAgainMilliseconds)});
        pollfd ready[2] = {{signals.Fd(), POLLIN, 0}, {readFd, POLLIN, 0}};
        const int timeout = reaped ? -1 : static_cast<int>(wait.count());
        const int polled = poll(ready, open ? 2 : 1, timeout);
        if (polled < 0 && errno != EINTR) ThrowErrno("");
        if (polled <= 0) continue;
        if (ready[0].revents != 0) {
            const int stopped = signals.StoppedBy(child);
            if (stopped != 0 && !reaped) watched.stoppedBy = stopped;
        }
        if (!open || ready[1].revents == 0) continue;
        const ssize_t got = read(readFd, chunk, sizeof chunk);
        if (got < 0 && errno != EINTR) ThrowErrno("");
        if (got == 0) open = false;
        if (got > 0) {
            const auto before = std::chrono::steady_clock::now();
            heard(std::string_view(chunk, static_cast<size_t>(got)));
            until += std::chrono::steady_clock::now() - before;
        }
    }
}

// Seconds, to the hundredth, as a line says them: "0.41".
std::string SecondsSaid(int64_t microseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(microseconds / 1000000),
                  static_cast<long long>(microseconds % 1000000 / 10000));
    return text;
}

int64_t Microseconds(const timeval& time)
{
    return int64_t{time.tv_sec} * 1000000 + time.tv_usec;
}

// The kernel's limit on a child's processor time: a backstop, twice its
// bound and a second, should the watch that ends it at its bound be held
// back. The kernel counts that limit in its ticks, which on a busy machine
// run ahead of the exact time, so it never says a bound was reached; and
// the child's user may lower it (prlimit: the same uid, which no setting of
// the child's stops), and the kernel then ends the child as early as that
// user likes, which says nothing of what the child read.
rlim_t BackstopSeconds(int cpuSeconds)
{
    return static_cast<rlim_t>(cpuSeconds) * 2 + 1;
}
// The exit status of a child that a process, not the kernel, sent SIGXCPU.
const int kSentSigxcpu = 125;

// In the child: the kernel's SIGXCPU at the processor limit (SI_KERNEL,
// which no process can give a signal it sends another) ends it by that
// signal, for EndedAtBound to judge; one a process sent ends it with
// kSentSigxcpu.
void OnSigxcpu(int, siginfo_t* info, void*)
{
    if (info->si_code != SI_KERNEL) _exit(kSentSigxcpu);
    signal(SIGXCPU, SIG_DFL);
    raise(SIGXCPU);
}

// OnSigxcpu set for SIGXCPU: false where it cannot be.
bool TellingWhoSentSigxcpu()
{
    struct sigaction action = {};
    action.sa_sigaction = OnSigxcpu;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGXCPU, &action, nullptr) == 0;
}

// How a line says a child ended by itself (exit status status) before it
// said all.
std::string EndedEarly(int status)
{
    return "ended (exit status " + std::to_string(status) + ") before it said all it found";
}

}  // namespace

bool EndedAtBound(int status, int64_t usedMicroseconds, int cpuSeconds)
{
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) &&
           usedMicroseconds >= int64_t{cpuSeconds} * 1000000;
}

WriterReading StreamAsWriter(const Writer& writer, const std::vector<int>& handed, int cpuSeconds, int64_t wallSeconds,
                             const std::function<bool(int)>& say, const std::function<void(std::string_view)>& heard)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ThrowErrno("");
    HeldFd reading(ends[0]);
    HeldFd writing(ends[1]);
    const ChildSignals signals;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) ThrowErrno("");
    if (child == 0) {
        std::vector<int> keep = handed;
        keep.push_back(writing.Get());
        const rlimit cpu{BackstopSeconds(cpuSeconds), BackstopSeconds(cpuSeconds) + 1};
        if (!TellingWhoSentSigxcpu() || pthread_sigmask(SIG_SETMASK, &signals.Before(), nullptr) != 0 ||
            setrlimit(RLIMIT_CPU, &cpu) != 0 || !CloseAllBut(keep) || !BecomeWriter(writer, parent))
            _exit(1);
        try {
            _exit(say(writing.Get()) ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    writing = HeldFd();
    const Watched watched = Watch(child, reading.Get(), signals, std::chrono::seconds(cpuSeconds), until, heard);
    const int status = watched.status;
    const int64_t used = Microseconds(watched.usage.ru_utime) + Microseconds(watched.usage.ru_stime);
    const std::string spent =
        ", having used " + SecondsSaid(used) + " of its " + std::to_string(cpuSeconds) + " seconds of processor time";
    WriterReading result;
    if (watched.stoppedBy > 0) {
        result.cut = "was stopped by " + SignalName(watched.stoppedBy);
    } else if (watched.stoppedBy < 0) {
        result.cut = "was stopped, and went on again";
    } else if (watched.late) {
        result.cut = "did not end within " + std::to_string(wallSeconds) + " seconds" + spent +
                     " (held back: a busy machine, a slow disk)";
    } else if (watched.atBound || EndedAtBound(status, used, cpuSeconds)) {
        result.overran = true;
        result.cut = "ran past its " + std::to_string(cpuSeconds) + " seconds of processor time";
    } else if (WIFSIGNALED(status)) {
        result.cut = "was ended by " + SignalName(WTERMSIG(status)) + spent;
    } else if (WEXITSTATUS(status) == kSentSigxcpu) {
        result.cut = "was ended by " + SignalName(SIGXCPU) + spent;
    } else if (WEXITSTATUS(status) == 0) {
        result.ended = true;
    } else {
        result.cut = EndedEarly(WEXITSTATUS(status));
    }
    return result;
}

WriterReading ReadAsWriter(const Writer& writer, const std::vector<int>& handed, int cpuSeconds, int64_t wallSeconds,
                           const std::function<std::string()>& read)
{
    std::string text;
    // A marker ends what it said: a child cut short says less.
    WriterReading result = StreamAsWriter(
        writer, handed, cpuSeconds, wallSeconds, [&](int fd) { return WriteAll(fd, read() + '\n') == 0; },
        [&](std::string_view piece) { text.append(piece); });
    if (result.ended && (text.empty() || text.back() != '\n')) {
        result.ended = false;
        result.cut = EndedEarly(0);
    } else if (result.ended) {
        result.said = text.substr(0, text.size() - 1);
    }
    return result;
}

bool ReadCount(const std::string& text, size_t* count)
{
    if (text.empty() || text.size() > 9) return false;
    *count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        *count = *count * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

Writer WriterOf(const std::vector<struct stat>& files)
{
    const bool oneWriter = !files.empty() && std::all_of(files.begin(), files.end(), [&](const struct stat& st) {
        return st.st_uid == files.front().st_uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    });
    if (!oneWriter) {
        const uid_t id = NoUserId();
        return Writer{id, id, true};
    }
    // A file's group may be root's (a tree handed over by its owner alone):
    // what its owner wrote is read with its own group.
    const uid_t owner = files.front().st_uid;
    return Writer{owner, UserWithId(owner).gid};
}

Writer WriterOf(const struct stat& st)
{
    return WriterOf(std::vector<struct stat>{st});
}

std::string RightsOf(const Writer& writer)
{
    if (writer.noUser) return "no user's rights";
    if (writer.uid == 0) return "root's uid without capabilities";
    return UserName(writer.uid) + "'s rights";
}

std::vector<std::string> WordsAsWriter(const Writer& writer, const std::function<std::vector<std::string>()>& read)
{
    const WriterReading reading = ReadAsWriter(writer, {}, kSettingsCpuSeconds, kSettingsWallSeconds, [&] {
        std::vector<std::string> words{"read"};
        try {
            const std::vector<std::string> got = read();
            words.insert(words.end(), got.begin(), got.end());
        } catch (const Refused& refusal) {
            words = {"refused", refusal.what()};
        }
        return Encoded(words);
    });
    std::vector<std::string> words;
    const std::string said = "its reading, with " + RightsOf(writer) + ", ";
    if (!reading.ended) throw Refused(said + reading.cut);
    if (!Decoded(reading.said, &words) || words.empty()) throw Refused(said + "said what no reading says");
    if (words[0] == "refused" && words.size() == 2) throw Refused(words[1]);
    words.erase(words.begin());
    return words;
}

}  // namespace qor_repair
