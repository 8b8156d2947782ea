#include "no_user.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "repair_lines.h"

namespace qor_repair {

namespace {

// Every user and group id a process runs with (real, effective, saved and
// file system ids alike), as /proc shows them now: a process that ends
// meanwhile is passed by.
std::set<unsigned long> IdsRunning()
{
    std::set<unsigned long> ids;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (proc == nullptr) ThrowErrno("/proc");
    while (const dirent* entry = readdir(proc.get())) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status("/proc/" + pid + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.compare(0, 4, "Uid:") != 0 && line.compare(0, 4, "Gid:") != 0) continue;
            std::istringstream fields(line.substr(4));
            for (unsigned long id = 0; fields >> id;) ids.insert(id);
        }
    }
    return ids;
}

}  // namespace

uid_t NoUserId()
{
    const std::set<unsigned long> running = IdsRunning();
    for (uid_t id = kNoUserLast; id >= kNoUserFirst; --id)
        if (running.count(id) == 0 && getpwuid(id) == nullptr && getgrgid(id) == nullptr) return id;
    throw Refused("every id from " + std::to_string(kNoUserFirst) + " to " + std::to_string(kNoUserLast) +
                  " is a user's or group's, or runs a process: no user's rights to read it with");
}

}  // namespace qor_repair
