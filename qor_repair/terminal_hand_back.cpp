#include "terminal_hand_back.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "common/repair_command.h"
#include "common/write_all.h"
#include "entry_aside.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

// The guard: waits for the run's word on readFd (3) and, where the pipe
// ends without it, gives the terminal open on terminalFd (4) to uid and its
// own group gid, 0700, and says line. Only the signals no one means for it
// are ignored; it needs nothing it did not have before the fork.
[[noreturn]] void Guard(uid_t uid, gid_t gid, const std::string& line)
{
    setsid();
    for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) ::signal(signal, SIG_IGN);
    char word = 0;
    ssize_t got;
    while ((got = read(3, &word, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1 && fchown(4, uid, gid) == 0 && fchmod(4, 0700) == 0) WriteAll(2, line);
    _exit(0);
}

}  // namespace

TerminalHandBack::TerminalHandBack(int terminalFd, const TerminalTarget& terminal)
    : m_terminalFd(terminalFd), m_terminal(terminal)
{
    const std::string line = RefusalLine(RepairWord(terminal.path) + ": its repair was stopped before its end; " +
                                             terminal.user.name + "'s, 0700 again",
                                         terminal.command) +
                             "\n";
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ThrowErrno("");
    // Nothing said before is said again by the guard's copy of it.
    std::cout.flush();
    std::cerr.flush();
    m_guard = fork();
    if (m_guard == 0) {
        // Its two descriptors at 3 and 4, all else closed: it holds no lock
        // or directory of the run's.
        const int wordFd = fcntl(ends[0], F_DUPFD, 10);
        const int heldFd = fcntl(terminalFd, F_DUPFD, 10);
        if (wordFd < 0 || heldFd < 0 || dup2(wordFd, 3) != 3 || dup2(heldFd, 4) != 4) _exit(1);
        closefrom(5);
        Guard(terminal.user.uid, terminal.user.gid, line);
    }
    const int error = errno;
    close(ends[0]);
    if (m_guard < 0) {
        close(ends[1]);
        throw SystemFailure(error, terminal.path, "its guard was not started");
    }
    m_toGuard = ends[1];
}

TerminalHandBack::~TerminalHandBack()
{
    if (!m_finished) {
        try {
            GiveBack();
            Say(RepairWord(m_terminal.path) + ": " + m_terminal.user.name +
                "'s, 0700 again, as its repair stopped before its end");
        } catch (const SystemFailure&) {
            // Said as the run's failure; the guard tries once more.
            close(m_toGuard);
            m_toGuard = -1;
        }
    }
    EndGuard();
}

void TerminalHandBack::Finish()
{
    GiveBack();
    m_finished = true;
    EndGuard();
}

void TerminalHandBack::GiveBack()
{
    if (fchown(m_terminalFd, m_terminal.user.uid, m_terminal.user.gid) != 0 || fchmod(m_terminalFd, 0700) != 0)
        ThrowErrno(m_terminal.path);
}

void TerminalHandBack::EndGuard()
{
    if (m_toGuard >= 0) {
        const char done = 'd';
        WriteAll(m_toGuard, std::string_view(&done, 1));
        close(m_toGuard);
        m_toGuard = -1;
    }
    if (m_guard > 0) {
        while (waitpid(m_guard, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_guard = -1;
    }
}

}  // namespace qor_repair
