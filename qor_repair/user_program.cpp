#include "user_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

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
// reported to the parent, which says it.
enum Step : int
{
    kSession,
    kDescriptors,
    kRights,
    kDirectory,
    kProgram
};
const char* const kStepTexts[] = {"its own session", "its descriptors", "the user's rights", "its working directory",
                                  "starting it"};

struct Failure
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
};

Start StartFor(const RepairUser& user, std::vector<std::string> arguments)
{
    const passwd* entry = getpwuid(user.uid);
    // With no entry the user has no home and no shell of its own: those
    // login gives such a user.
    const std::string home = entry != nullptr ? entry->pw_dir : "/";
    const std::string shell = entry != nullptr && entry->pw_shell[0] != '\0' ? entry->pw_shell : "/bin/sh";
    const std::string name = entry != nullptr ? entry->pw_name : user.name;
    const std::vector<std::pair<std::string, std::string>> own = {
        {"HOME", home}, {"USER", name}, {"LOGNAME", name}, {"SHELL", shell}};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        const std::string named = text.substr(0, text.find('='));
        const auto same = [&](const std::pair<std::string, std::string>& pair) { return pair.first == named; };
        if (std::none_of(own.begin(), own.end(), same)) environment.push_back(text);
    }
    for (const auto& pair : own) environment.push_back(pair.first + "=" + pair.second);
    return Start{user, home, std::move(arguments), std::move(environment)};
}

std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The child, between fork and the program: nothing of root's is left it
// but the environment. reportFd, closed by exec, says the step that failed.
[[noreturn]] void BecomeProgram(const Start& start, char* const* argv, char* const* envp, int nullFd, int outputFd,
                                int reportFd, pid_t parent, const sigset_t& mask)
{
    int report = reportFd;
    const auto fail = [&report](Step step) {
        const Failure failure{step, errno};
        WriteAll(report, std::string_view(reinterpret_cast<const char*>(&failure), sizeof failure));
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
    // ending the run (its terminal's ^C) ends the program as well.
    if (setgroups(0, nullptr) != 0 || setresgid(start.user.gid, start.user.gid, start.user.gid) != 0 ||
        setresuid(start.user.uid, start.user.uid, start.user.uid) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
        fail(kRights);
    // As the user: a home it cannot reach is no way into root's.
    if (chdir(start.home.c_str()) != 0 && chdir("/") != 0) fail(kDirectory);
    execvpe(argv[0], argv, envp);
    fail(kProgram);
    _exit(126);
}

void Heard(int) {}

// What the child prints relayed to standard output until it ends, then
// what is left in the pipe, at most the pipe's size (a process it left may
// hold the pipe and write on); its status as waitpid gives it.
int RelayUntilEnded(pid_t child, int outputFd, const sigset_t& waiting)
{
    TextRelay relay(STDOUT_FILENO);
    char chunk[4096];
    bool open = true;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended < 0) ThrowErrno("");
        if (ended == child) break;
        // SIGCHLD, held back but here, ends the wait: no end is missed.
        pollfd ready{outputFd, POLLIN, 0};
        if (ppoll(&ready, open ? 1 : 0, nullptr, &waiting) < 0) {
            if (errno != EINTR) ThrowErrno("");
            continue;
        }
        const ssize_t got = read(outputFd, chunk, sizeof chunk);
        if (got < 0 && errno != EINTR) ThrowErrno("");
        if (got == 0) open = false;
        if (got > 0) relay.Add(chunk, static_cast<size_t>(got));
    }
    if (open && fcntl(outputFd, F_SETFL, O_NONBLOCK) == 0) {
        const int size = fcntl(outputFd, F_GETPIPE_SZ);
        for (size_t left = size > 0 ? static_cast<size_t>(size) : sizeof chunk; left > 0;) {
            const ssize_t got = read(outputFd, chunk, std::min(sizeof chunk, left));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            relay.Add(chunk, static_cast<size_t>(got));
            left -= static_cast<size_t>(got);
        }
    }
    relay.End();
    return status;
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

    struct sigaction heard = {};
    heard.sa_handler = Heard;
    sigemptyset(&heard.sa_mask);
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigset_t before;
    if (sigaction(SIGCHLD, &heard, nullptr) != 0 || sigprocmask(SIG_BLOCK, &childEnded, &before) != 0) ThrowErrno("");
    sigset_t waiting = before;
    sigdelset(&waiting, SIGCHLD);

    std::cout.flush();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) ThrowErrno("");
    if (child == 0)
        BecomeProgram(start, argv.data(), envp.data(), nullFd.Get(), outputWrite.Get(), reportWrite.Get(), parent,
                      before);
    outputWrite = HeldFd();
    reportWrite = HeldFd();
    const int status = RelayUntilEnded(child, outputRead.Get(), waiting);
    sigprocmask(SIG_SETMASK, &before, nullptr);

    Failure failure{};
    if (read(reportRead.Get(), &failure, sizeof failure) == static_cast<ssize_t>(sizeof failure)) {
        const bool known = failure.step >= kSession && failure.step <= kProgram;
        SayError("qor-repair: could not run " + start.arguments[0] + " as " + start.user.name + ": " +
                 (known ? kStepTexts[failure.step] : "its start") + ": " + std::strerror(failure.code));
        return failure.step == kProgram && failure.code == ENOENT ? 127 : 126;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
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
    const Start start = StartFor(user, std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    try {
        return Run(start);
    } catch (const SystemFailure& failure) {
        SayError("qor-repair: could not run " + start.arguments[0] + " as " + user.name + ": " + failure.what());
        return 126;
    }
}

}  // namespace qor_repair
