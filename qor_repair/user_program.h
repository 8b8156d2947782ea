// qor-repair --as USER PROGRAM [ARGUMENT]...: a program root starts for a
// register user (its tessik, a cash-register program), run as that user
// where root's own shell would otherwise give it root's terminal. A process
// of the user's could take over a program on root's terminal and push
// lines into it (TIOCSTI) that root's shell then runs as root; this one
// runs in a session of its own with no terminal, and what it prints reaches
// root's terminal only as text.
#pragma once

#include <string>
#include <vector>

namespace qor_repair {

// The option that asks for it, the first argument.
constexpr const char kUserProgramOption[] = "--as";

// Runs what arguments (kUserProgramOption, USER, PROGRAM and its arguments)
// ask, program being this program's path as the lines it prints name it:
// PROGRAM, looked up on PATH as sh looks it up (a directory of PATH the
// user cannot search holds nothing for it; a relative path, and a relative
// directory of PATH, are below this program's working directory, where
// root typed them), with USER's user id and own group alone (no other
// groups, no capabilities, no new privileges), in a session of its own with
// no controlling terminal, standard input /dev/null, in USER's home
// directory ("/" when it cannot go there), with a clean environment: a
// fixed PATH, the user's HOME, USER, LOGNAME and SHELL, and of this
// program's only TERM, LANG, LANGUAGE and LC_*. Its standard output and
// error go through a pipe to this program's standard output as
// PrintableText writes them: as they come where PROGRAM is closed to the
// user's other processes (root's, executable but not readable for USER, so
// started not dumpable), else each line after "PROGRAM (run as USER): ",
// as any process of the user's could have written it. Once PROGRAM has
// ended, what is left in the pipe is relayed and nothing more: a process it
// left behind holding the pipe keeps no one waiting. The exit status is PROGRAM's (128 and the
// signal's number where a signal ended it); 126 when it could not be
// started, 127 when it was not found (a line on standard error says why); 1
// when this does not run as root; 2 for wrong arguments. A PROGRAM that
// stops is ended with its process group, a line on standard error saying
// so, and the status is 128 and the stopping signal's number. SIGINT,
// SIGTERM or SIGHUP to this program (its terminal's ^C) is passed on to
// PROGRAM's process group, which is then ended with SIGKILL, whatever it
// ignores, and this program ends by that signal, a line saying so; one
// ignored as this program started is left ignored, for PROGRAM too.
int RunUserProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace qor_repair
