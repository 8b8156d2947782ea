// What a run of the repair was asked to do, as its arguments name it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qor_repair {

// A user the run names: a terminal's, or one whose log directory alone is
// repaired.
struct RepairUser
{
    std::string name;
    uid_t uid;
    gid_t gid;  // its group, which what is read with its rights runs with
};

// A terminal the run names, and the run that repairs it alone.
struct TerminalTarget
{
    RepairUser user;
    std::vector<std::string> names;  // partner, location, terminal
    std::string path;                // PROFILE_ROOT/PARTNER/LOCATION/TERMINAL
    std::string command;             // this program run for this terminal alone, as a refusal prints it
};

struct RepairTargets
{
    std::string aside;  // with --read: the store set aside to read, and nothing else done
    bool moveSettings = false;
    std::string settings;  // with moveSettings: the settings directory
    // With --hand-over: a terminal that is another user's (terminal_owner.h)
    // is given to the user named for it, what the other user had in it set
    // aside where only root reaches it. No command the kit or the repair
    // prints carries it: root types it, having read whose the terminal is.
    bool handOver = false;
    std::string program;  // this program's path, as the commands it prints name it
    std::string root;     // the profile root, absolute, no trailing "/"
    std::vector<TerminalTarget> terminals;
    std::vector<RepairUser> users;  // each once, in the order named
    std::string run;                // the run as given, for a refusal of no one terminal
    std::string stamp;              // the run's date and time (yyyymmddhhmmss): every aside name carries it
};

}  // namespace qor_repair
