#include "user_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <utility>

#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/write_all.h"
#include "entry_aside.h"
#include "repair_arguments.h"
#include "repair_lines.h"
#include "repair_user.h"
#include "text_relay.h"

namespace qor_repair {

namespace {

// The child's steps before the program runs; the one that failed is
// reported to the parent, which says it. Before each file it starts it
// reports kJudged, its code 1 where that program is closed to the user's
// processes (ClosedToUser).
enum Step : int
{
    kSession,
    kDescriptors,
    kRights,
    kDirectory,
    kProgram,
    kJudged
};
const char* const kStepTexts[] = {"its own session", "its descriptors", "the user's rights", "its working directory",
                                  "starting it"};

struct Report
{
    int step;
    int code;
};

// What the child is given, all made before the fork.
struct Start
{
    RepairUser user;
    std::string home;
    std::vector<std::string> arguments;    // PROGRAM and its arguments
    std::vector<std::string> environment;  // NAME=VALUE
    std::vector<std::string> paths;        // where PROGRAM may be, in turn (Paths)
    bool searched;                         // those are PATH's directories'
};

// Where sh looks when PATH is not set.
const char kDefaultPath[] = "/bin:/usr/bin";

// The program's PATH, whatever root's holds: sudo's secure_path, the
// system's own directories, root's and no one else's to write. Root's PATH
// may hold a directory of root's own tools, a relative one or one a user
// may write, none of which is the user's program's to search.
const char kProgramPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// What of root's environment the program is given besides, as sudo's
// env_reset gives it: the terminal's type and the locale. A value holding
// "/" (a file to load: a locale's or a terminal description's directory)
// or "%" is left out, as sudo's env_check leaves it.
struct Passed
{
    const char* name;
    bool prefix;    // every name that starts so (LC_ALL, LC_TIME, ...)
    bool anyValue;  // its value passed whatever it holds
};
const Passed kPassed[] = {
    {"TERM", false, false},
    {"LANG", false, false},
    {"LANGUAGE", false, false},
    {"LC_", true, false},
#ifdef QOR_SANITIZED_PROGRAMS
    // A sanitized build, never a site's: the programs its tests start are
    // sanitized too, and take the settings the test run gives its own.
    {"ASAN_OPTIONS", false, true},
    {"LSAN_OPTIONS", false, true},
    {"UBSAN_OPTIONS", false, true},
#endif
};

// Whether NAME=VALUE in text is one of root's the program is given.
bool Passes(const std::string& text)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = text.substr(0, equals);
    for (const Passed& passed : kPassed) {
        const bool named = passed.prefix ? name.rfind(passed.name, 0) == 0 : name == passed.name;
        if (named) return passed.anyValue || text.find_first_of("/%", equals + 1) == std::string::npos;
    }
    return false;
}

// The directory the repair was started in, where root typed the command.
std::string WorkingDirectory()
{
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr) ThrowErrno("the working directory");
    return path;
}

// The absolute paths program may be at, tried in turn as sh tries them:
// program itself where it holds a slash, else program in each directory of
// PATH (an empty one the working directory). A relative one is root's
// working directory's, where root typed it, not the user's home the
// program starts in: found there first, it is walked with the user's
// rights as an absolute one is.
std::vector<std::string> Paths(const std::string& program, bool* searched)
{
    *searched = program.find('/') == std::string::npos;
    std::vector<std::string> paths;
    if (*searched) {
        const char* path = getenv("PATH");
        const std::string list = path != nullptr ? path : kDefaultPath;
        for (size_t at = 0;;) {
            const size_t colon = list.find(':', at);
            const std::string directory = list.substr(at, colon == std::string::npos ? colon : colon - at);
            paths.push_back((directory.empty() ? "." : directory) + "/" + program);
            if (colon == std::string::npos) break;
            at = colon + 1;
        }
    } else {
        paths.push_back(program);
    }
    std::string here;
    for (std::string& found : paths) {
        if (found[0] == '/') continue;
        if (here.empty()) here = WorkingDirectory();
        found = here + "/" + found;
    }
    return paths;
}

Start StartFor(const RepairUser& user, std::vector<std::string> arguments)
{
    const passwd* entry = getpwuid(user.uid);
    // With no entry the user has no home and no shell of its own: those
    // login gives such a user.
    const std::string home = entry != nullptr ? entry->pw_dir : "/";
    const std::string shell = entry != nullptr && entry->pw_shell[0] != '\0' ? entry->pw_shell : "/bin/sh";
    const std::string name = entry != nullptr ? entry->pw_name : user.name;
    std::vector<std::string> environment = {std::string("PATH=") + kProgramPath, "HOME=" + home, "USER=" + name,
                                            "LOGNAME=" + name, "SHELL=" + shell};
    // Each name once, as getenv finds it: its first.
    std::set<std::string> named;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (Passes(text) && named.insert(text.substr(0, text.find('='))).second) environment.push_back(text);
    }
    bool searched = false;
    std::vector<std::string> paths = Paths(arguments[0], &searched);
    return Start{user, home, std::move(arguments), std::move(environment), std::move(paths), searched};
}

std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

void Tell(int fd, Step step, int code)
{
    const Report report{step, code};
    WriteAll(fd, std::string_view(reinterpret_cast<const char*>(&report), sizeof report));
}

// Whether the program open (O_PATH) on fd, once the user runs it, is closed
// to the user's other processes: the kernel starts a program its user may
// execute but not read not dumpable, so that no process of the user's
// traces it or reaches its memory or descriptors (its output among them),
// and one that is root's and no one else's to write runs root's code
// alone. Whether the user may read it is the kernel's own answer, the file
// opened for reading through fd as the user (an ACL counts); one it cannot
// give counts as readable. A script is never closed: its interpreter reads
// it as the user.
bool ClosedToUser(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    char opened[32];
    std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", fd);
    const int reading = open(opened, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (reading < 0) return errno == EACCES;
    close(reading);
    return false;
}

// The program started from the first of start's paths the user can reach,
// as sh starts it: one that is no executable is run by /bin/sh, and a path
// the user sees nothing at (no such file, or a directory of PATH it may not
// search) is passed for the next. Each file is judged (ClosedToUser) and
// reported on reportFd before it starts; one closed to the user is started
// from the descriptor it was judged by, so that what runs is what was
// judged. Returns only where none started, errno saying why: the first
// failure of a file the user sees, else ENOENT.
void Exec(const Start& start, char* const* argv, char* const* envp, char** shArgv, int reportFd)
{
    int error = ENOENT;
    for (const std::string& path : start.paths) {
        const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        int failed = errno;
        if (fd >= 0) {
            const bool closed = ClosedToUser(fd);
            Tell(reportFd, kJudged, closed ? 1 : 0);
            if (closed) {
                // By the descriptor alone: never by a name (the C library's
                // fexecve falls back on /proc/self/fd/N where execveat is
                // missing), which would hand a script's interpreter a name.
                syscall(SYS_execveat, fd, "", argv, envp, AT_EMPTY_PATH);
                // The kernel hands a script's interpreter the name of a
                // descriptor closed as it starts: a script the user may not
                // read is one it may not run.
                if (errno == ENOENT) errno = EACCES;
            } else {
                execve(path.c_str(), argv, envp);
                if (errno == ENOEXEC) {
                    shArgv[1] = const_cast<char*>(path.c_str());
                    execve(shArgv[0], shArgv, envp);
                }
            }
            failed = errno;
            close(fd);
        }
        // Looked for as the user: a path it sees nothing at is not one.
        struct stat st;
        if (error == ENOENT && (fd >= 0 || !start.searched || stat(path.c_str(), &st) == 0)) error = failed;
    }
    errno = error;
}

// The child, between fork and the program: nothing of root's is left it
// but the environment. reportFd, closed by exec, says the step that failed.
[[noreturn]] void BecomeProgram(const Start& start, char* const* argv, char* const* envp, char** shArgv, int nullFd,
                                int outputFd, int reportFd, pid_t parent, const sigset_t& mask)
{
    int report = reportFd;
    const auto fail = [&report](Step step) {
        Tell(report, step, errno);
        _exit(126);
    };
    // No controlling terminal: it can open no /dev/tty, and the terminal
    // takes no input (TIOCSTI) nor job control from it.
    if (setsid() < 0) fail(kSession);
    // First above the standard three, so that no dup2 closes one not yet
    // moved; the report at 3 until exec.
    const int in = fcntl(nullFd, F_DUPFD, 10);
    const int out = fcntl(outputFd, F_DUPFD, 10);
    const int moved = fcntl(reportFd, F_DUPFD_CLOEXEC, 10);
    if (in < 0 || out < 0 || moved < 0 || dup2(in, 0) != 0 || dup2(out, 1) != 1 || dup2(out, 2) != 2 ||
        dup3(moved, 3, O_CLOEXEC) != 3)
        fail(kDescriptors);
    report = 3;
    closefrom(4);
    if (sigprocmask(SIG_SETMASK, &mask, nullptr) != 0) fail(kDescriptors);
    // The death signal goes with a change of credentials: set after it. Root
    // ending the run in a way it cannot see (SIGKILL) ends the program as
    // well, whatever it ignores. Root's until its user id changes, which
    // leaves it not dumpable (fs.suid_dumpable 0 or 2), and so to exec,
    // whatever that sysctl says: no process of the user's takes it over
    // before the program starts.
    if (setgroups(0, nullptr) != 0 || setresgid(start.user.gid, start.user.gid, start.user.gid) != 0 ||
        setresuid(start.user.uid, start.user.uid, start.user.uid) != 0 || prctl(PR_SET_DUMPABLE, 0) != 0 ||
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        fail(kRights);
    // As the user: a home it cannot reach is no way into root's.
    if (chdir(start.home.c_str()) != 0 && chdir("/") != 0) fail(kDirectory);
    Exec(start, argv, envp, shArgv, report);
    fail(kProgram);
    _exit(126);
}

// The signals that end the repair (its terminal's ^C, a hangup, a kill)
// and with it the program, which has no terminal of root's to hear them.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_ending = 0;

void Heard(int signal)
{
    if (signal != SIGCHLD) g_ending = signal;
}

// The program and every process in its process group (its session's, as
// it starts one) sent signal; the program itself too where it has not
// started its session yet.
void SignalProgram(pid_t child, int signal)
{
    kill(-child, signal);
    kill(child, signal);
}

// What the child reported.
struct Reported
{
    bool closed = false;  // the last file it started was closed to the user's processes
    bool failed = false;  // a step failed: failure says which
    Report failure{};
};

// How the program's run ended, beyond its status.
struct Ended
{
    int status = 0;    // as waitpid gives it
    int stopped = 0;   // the signal that stopped it, where it stopped and was ended
    int signaled = 0;  // the ending signal the repair got, where it ended it
    Reported reported;
};

// Reads what the child reports on fd into reported; false once the report
// has ended: the program started (exec closed fd), or the child is gone.
bool ReadReport(int fd, Reported* reported)
{
    // Each record is written whole, at once: a read of whole records' room
    // gets whole records.
    Report records[64];
    const ssize_t got = read(fd, records, sizeof records);
    if (got < 0) {
        if (errno == EINTR) return true;
        ThrowErrno("");
    }
    for (size_t n = 0; n < static_cast<size_t>(got) / sizeof *records; ++n) {
        if (records[n].step == kJudged) {
            reported->closed = records[n].code == 1;
        } else {
            reported->failed = true;
            reported->failure = records[n];
        }
    }
    return got > 0;
}

// Whether the kernel starts a program its user may not read not dumpable:
// fs.suid_dumpable 0 (the default) or 2. At 1, a debugging setting, every
// process is dumpable.
bool UnreadableKeptClosed()
{
    const HeldFd fd(open("/proc/sys/fs/suid_dumpable", O_RDONLY | O_CLOEXEC));
    char value = '1';
    return fd.Get() >= 0 && read(fd.Get(), &value, 1) == 1 && (value == '0' || value == '2');
}

// What the child prints relayed to standard output until it ends, then
// what is left in the pipe, at most the pipe's size (a process it left may
// hold the pipe and write on): once its report has ended, so that whether
// the program that started is closed to the user's processes is known
// before its first byte; every line of one that is not has mark before it.
// A program that stops, which would hold root's shell with nothing said,
// and one the repair's end finds running, are ended with their process
// group: that signal passed on first, then SIGKILL, which nothing ignores.
Ended RelayUntilEnded(pid_t child, int reportFd, int outputFd, const std::string& mark, const sigset_t& waiting)
{
    std::optional<TextRelay> relay;
    char chunk[4096];
    bool reporting = true;
    bool open = true;
    Ended ended;
    const auto relayed = [&]() -> TextRelay& {
        if (!relay) relay.emplace(STDOUT_FILENO, ended.reported.closed && UnreadableKeptClosed() ? "" : mark);
        return *relay;
    };
    for (;;) {
        const pid_t reaped = waitpid(child, &ended.status, WNOHANG | WUNTRACED);
        if (reaped < 0) ThrowErrno("");
        if (reaped == child && !WIFSTOPPED(ended.status)) break;
        if (reaped == child && ended.stopped == 0 && ended.signaled == 0) {
            ended.stopped = WSTOPSIG(ended.status);
            SignalProgram(child, SIGKILL);
        }
        if (g_ending != 0 && ended.signaled == 0 && ended.stopped == 0) {
            ended.signaled = g_ending;
            SignalProgram(child, ended.signaled);
            SignalProgram(child, SIGKILL);
        }
        // SIGCHLD and the ending signals, held back but here, end the wait:
        // none is missed. Nothing comes on the output before exec ends the
        // report.
        pollfd ready{reporting ? reportFd : outputFd, POLLIN, 0};
        if (ppoll(&ready, reporting || open ? 1 : 0, nullptr, &waiting) < 0) {
            if (errno != EINTR) ThrowErrno("");
            continue;
        }
        if (reporting) {
            reporting = ReadReport(reportFd, &ended.reported);
            continue;
        }
        const ssize_t got = read(outputFd, chunk, sizeof chunk);
        if (got < 0 && errno != EINTR) ThrowErrno("");
        if (got == 0) open = false;
        if (got > 0) relayed().Add(chunk, static_cast<size_t>(got));
    }
    // The child gone, the report's end is there.
    while (reporting) reporting = ReadReport(reportFd, &ended.reported);
    if (open && fcntl(outputFd, F_SETFL, O_NONBLOCK) == 0) {
        const int size = fcntl(outputFd, F_GETPIPE_SZ);
        for (size_t left = size > 0 ? static_cast<size_t>(size) : sizeof chunk; left > 0;) {
            const ssize_t got = read(outputFd, chunk, std::min(sizeof chunk, left));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            relayed().Add(chunk, static_cast<size_t>(got));
            left -= static_cast<size_t>(got);
        }
    }
    if (relay) relay->End();
    return ended;
}

// The repair ended by signal, as it would have been without the program:
// root's shell sees its ^C, and a script stops there.
[[noreturn]] void EndBy(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// The program run as Start says; its exit status as RunUserProgram gives it.
int Run(const Start& start)
{
    const HeldFd nullFd(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (nullFd.Get() < 0) ThrowErrno("/dev/null");
    int output[2];
    int report[2];
    if (pipe2(output, O_CLOEXEC) != 0) ThrowErrno("");
    const HeldFd outputRead(output[0]);
    HeldFd outputWrite(output[1]);
    if (pipe2(report, O_CLOEXEC) != 0) ThrowErrno("");
    const HeldFd reportRead(report[0]);
    HeldFd reportWrite(report[1]);
    const std::vector<char*> argv = Pointers(start.arguments);
    const std::vector<char*> envp = Pointers(start.environment);
    // sh runs a file that is no executable with that file's path after it.
    std::vector<std::string> shArguments = start.arguments;
    shArguments.insert(shArguments.begin(), "/bin/sh");
    std::vector<char*> shArgv = Pointers(shArguments);

    struct sigaction heard = {};
    heard.sa_handler = Heard;
    sigemptyset(&heard.sa_mask);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGCHLD);
    if (sigaction(SIGCHLD, &heard, nullptr) != 0) ThrowErrno("");
    for (const int signal : kEndingSignals) {
        // One ignored as the repair started (nohup, a script's background
        // job) is left so, for the program too.
        struct sigaction was;
        if (sigaction(signal, nullptr, &was) != 0) ThrowErrno("");
        if (was.sa_handler == SIG_IGN) continue;
        if (sigaction(signal, &heard, nullptr) != 0) ThrowErrno("");
        sigaddset(&held, signal);
    }
    sigset_t before;
    if (sigprocmask(SIG_BLOCK, &held, &before) != 0) ThrowErrno("");
    sigset_t waiting = before;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&held, signal) == 1) sigdelset(&waiting, signal);

    std::cout.flush();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) ThrowErrno("");
    if (child == 0)
        BecomeProgram(start, argv.data(), envp.data(), shArgv.data(), nullFd.Get(), outputWrite.Get(),
                      reportWrite.Get(), parent, before);
    outputWrite = HeldFd();
    reportWrite = HeldFd();
    const std::string program = start.arguments[0] + " (run as " + start.user.name + ")";
    const Ended ended =
        RelayUntilEnded(child, reportRead.Get(), outputRead.Get(), PrintableName(program) + ": ", waiting);
    if (ended.signaled != 0) {
        SayError("qor-repair: " + program + ": ended with its process group, as the repair got " +
                 SignalName(ended.signaled));
        EndBy(ended.signaled);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (ended.stopped != 0) {
        SayError("qor-repair: " + program + " was stopped by " + SignalName(ended.stopped) +
                 ": ended with its process group, as it would hold this terminal");
        return 128 + ended.stopped;
    }

    if (ended.reported.failed) {
        const Report& failure = ended.reported.failure;
        const bool known = failure.step >= kSession && failure.step <= kProgram;
        const bool missing = failure.step == kProgram && failure.code == ENOENT;
        SayError("qor-repair: could not run " + start.arguments[0] + " as " + start.user.name + ": " +
                 (missing && start.searched ? std::string("no directory of PATH holds it")
                                            : std::string(known ? kStepTexts[failure.step] : "its start") + ": " +
                                                  std::strerror(failure.code)));
        return missing ? 127 : 126;
    }
    if (WIFSIGNALED(ended.status)) return 128 + WTERMSIG(ended.status);
    return WEXITSTATUS(ended.status);
}

}  // namespace

int RunUserProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (arguments.size() < 3 || arguments[0] != kUserProgramOption) {
        std::cerr << kUsage << std::endl;
        return 2;
    }
    RepairUser user;
    if (!FindUser(arguments[1], &user)) {
        SayError("qor-repair: " + arguments[1] + ": no user " + arguments[1]);
        return 2;
    }
    if (user.uid == 0) {
        SayError("qor-repair: " + arguments[1] + ": root's own programs run as they are, without " +
                 kUserProgramOption);
        return 2;
    }
    if (geteuid() != 0) {
        std::string command = RepairWord(program);
        for (const std::string& word : arguments) command += " " + RepairWord(word);
        std::cerr << "qor-repair: must run as root: " << command << std::endl;
        return 1;
    }
    try {
        return Run(StartFor(user, std::vector<std::string>(arguments.begin() + 2, arguments.end())));
    } catch (const SystemFailure& failure) {
        SayError("qor-repair: could not run " + arguments[2] + " as " + user.name + ": " + failure.what());
        return 126;
    }
}

}  // namespace qor_repair
