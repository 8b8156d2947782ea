// qor-repair: the kit's one repair, run by root for a terminal whose entries
// the kit refused, and the move of a site an older kit left (directories
// 0777 and 1777, one shared "log" for every user's programs, passwords in
// the shared settings) to the kit's layout. Its usage: repair_arguments.h.
//
// The older tree is open to every user, who may have planted links and
// entries anywhere in it, and may hold descriptors of its directories opened
// before. So nothing here follows a link, and nothing is acted on by a path:
// every directory is opened from "/" name by name without following a link,
// and closed to other users through its own descriptor before anything
// inside it is looked at; what is inside is then judged and changed relative
// to that descriptor, where no one but root can rename or make a name. No
// mode or owner is changed through a name with other hard links: another's
// name for it may be outside the site.
//
// Exit status: 0 when everything was done; 1 when something was refused
// (each refusal said on standard error with what puts it right; the rest
// done), a store to read was not read whole, or it does not run as root; 2
// for wrong arguments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <iostream>

#include "aside_reading.h"
#include "common/library_defaults.h"
#include "common/repair_command.h"
#include "entry_aside.h"
#include "profile_walk.h"
#include "repair_arguments.h"
#include "repair_lines.h"
#include "settings_move.h"
#include "shared_log_move.h"
#include "terminal_repair.h"
#include "user_program.h"

namespace {

using namespace qor_repair;

// This program's path, as the commands it prints name it.
std::string ProgramPath(const char* argv0)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) return std::string(path, static_cast<size_t>(length));
    return argv0;
}

// The run's date and time, read once: every name it sets aside carries it.
std::string Stamp()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

// The profile root, on a way no one but root can change (OpenOnClosedWay);
// a link at its name is not followed.
int OpenProfileRoot(const std::string& root)
{
    return OpenOnClosedWay(root, false);
}

void RepairProfile(const RepairTargets& targets)
{
    HeldFd rootFd;
    try {
        rootFd = HeldFd(OpenProfileRoot(targets.root));
    } catch (const Refused& refusal) {
        Refuse(std::string(refusal.what()) + ": put that right", targets.run);
        return;
    }
    try {
        CloseDirectory(rootFd.Get(), 0755, targets.root);
        ClosePartners(rootFd.Get(), targets.root, targets.terminals);
        for (const TerminalTarget& terminal : targets.terminals) {
            // One terminal's failure stops neither the others nor the rest.
            try {
                RepairTerminal(rootFd.Get(), targets, terminal);
            } catch (const SystemFailure& failure) {
                Refuse(RepairWord(terminal.path) + " for " + terminal.user.name + ": " + failure.what() +
                           ": put that right",
                       terminal.command);
            }
        }
        MoveLog(rootFd.Get(), targets.root, targets.users, targets.stamp);
    } catch (const Refused& refusal) {
        Refuse(refusal, targets.run);
    } catch (const SystemFailure& failure) {
        Refuse(std::string(failure.what()) + ": put that right", targets.run);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    UseLibraryDefaults();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A user's program gets root's umask, as from root's shell.
    if (!arguments.empty() && arguments[0] == kUserProgramOption)
        return RunUserProgram(ProgramPath(argv[0]), arguments);
    umask(077);
    RepairTargets targets;
    std::string wrong;
    if (!ReadArguments(ProgramPath(argv[0]), arguments, &targets, &wrong)) {
        if (wrong.empty())
            std::cerr << kUsage << std::endl;
        else
            SayError("qor-repair: " + wrong);
        return 2;
    }
    if (geteuid() != 0) {
        std::cerr << "qor-repair: must run as root: " << targets.run << std::endl;
        return 1;
    }
    if (!targets.aside.empty()) return ReadAside(targets.aside);
    targets.stamp = Stamp();
    RepairProfile(targets);
    if (targets.moveSettings) {
        try {
            MoveSettings(targets.settings, targets.root, targets.users, targets.stamp);
        } catch (const SystemFailure& failure) {
            Refuse(failure.what());
        }
    }
    return Refusals() > 0 ? 1 : 0;
}
