// A terminal given back to its user however its repair ends. The repair
// closes the terminal to root's 0700 while it works in it; a run that fails
// or is killed there would leave it so, and every start of the register
// refused until root ran the repair again.
#pragma once

#include <sys/types.h>

#include <string>

#include "repair_targets.h"

namespace qor_repair {

class TerminalHandBack
{
public:
    // Made once the terminal's lock is held, before anything in it changes:
    // a guard process, in a session of its own that the run's interrupt, a
    // kill of its process group or a hang-up does not reach, holds the
    // terminal and gives it back, with its line, should the run end
    // without saying it is done. SystemFailure when it cannot be started.
    TerminalHandBack(int terminalFd, const TerminalTarget& terminal);
    // Without Finish (a failure on the way, said after): the terminal
    // given back as the guard would give it, said.
    ~TerminalHandBack();
    TerminalHandBack(const TerminalHandBack&) = delete;
    TerminalHandBack& operator=(const TerminalHandBack&) = delete;

    // The run's end: the terminal its user's, 0700; SystemFailure when it
    // cannot be. The caller says it.
    void Finish();

private:
    void GiveBack();
    void EndGuard();

    int m_terminalFd;
    const TerminalTarget& m_terminal;
    pid_t m_guard = -1;
    int m_toGuard = -1;
    bool m_finished = false;
};

}  // namespace qor_repair
