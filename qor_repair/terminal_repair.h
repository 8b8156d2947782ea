// A terminal named to the repair: made where missing, its lock taken, closed
// to every other user while what is in it is judged, set aside or handed
// over, then its user's.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "repair_lines.h"
#include "repair_targets.h"
#include "roots_aside.h"

namespace qor_repair {

// What a terminal's repair carries down its tree: the terminal, the run's
// date and time, its file system, and what is named as left.
struct TerminalJob
{
    const TerminalTarget& terminal;
    const std::string& stamp;
    dev_t device;
    NamedList left;
    // The profile root (root's, 0755, walked from "/"), where the store's copy is made.
    int rootFd;
    // The paths of what this run set aside in the terminal.
    std::set<std::string> setAside;
    // Where what other users had in the terminal goes: beside it, in its
    // location's directory, where only root reaches it.
    RootsAside others;
};

// The entry at name (st) in the directory open on fd, at directory, in the
// terminal, set aside whole (why) and said: another user's where only root
// reaches it (job.others), root's or the user's in its own directory.
void SetAsideFromTerminal(int fd, const std::string& directory, const std::string& name, const struct stat& st,
                          const std::string& why, TerminalJob& job);

// The profile root, open on rootFd (closed already: root's, 0755): each
// partner's and location's directory in it root's, closed to others'
// writes, a level at a time from the top, each listed only once closed;
// anything else at their names said as left, but on a way to one of
// terminals, where OpenTerminal sets it aside.
void ClosePartners(int rootFd, const std::string& root, const std::vector<TerminalTarget>& terminals);

// The terminal repaired, in the profile root open on rootFd, for the run
// targets asks: a refusal (another user's terminal, its lock held, a link
// of root's or the user's on its way) is said with the terminal's command,
// or its owner's; SystemFailure when a call fails.
void RepairTerminal(int rootFd, const RepairTargets& targets, const TerminalTarget& terminal);

}  // namespace qor_repair
