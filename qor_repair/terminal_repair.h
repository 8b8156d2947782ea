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
};

// The profile root, open on rootFd (closed already: root's, 0755): each
// partner's and location's directory in it root's, closed to others'
// writes, a level at a time from the top, each listed only once closed;
// anything else at their names said as left, but on a way to one of
// terminals, where OpenTerminal sets it aside.
void ClosePartners(int rootFd, const std::string& root, const std::vector<TerminalTarget>& terminals);

// The terminal repaired (the run's stamp): a refusal (its lock held, a link
// of root's or the user's on its way) is said with the terminal's command;
// SystemFailure when a call fails.
void RepairTerminal(int rootFd, const std::string& root, const TerminalTarget& terminal, const std::string& stamp);

}  // namespace qor_repair
