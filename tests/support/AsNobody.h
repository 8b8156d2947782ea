// Another local user on the machine: a child process that drops from root
// to "nobody" and tries what such a user could try against the kit's files.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace test_support {

// Whether this process can drop to "nobody": it runs as root and the user
// exists. Tests that need another user skip otherwise.
bool CanBecomeNobody();

// Runs action in a child process with the group and user ids of "nobody"
// (no supplementary groups) and returns its result (0-255) as the child's
// exit status; -1 when the child could not drop or did not exit normally.
int RunAsNobody(const std::function<int()>& action);

// Starts action as RunAsNobody does, without waiting: the child's process
// id, or -1. The caller ends the child when it runs on and reaps it
// (waitpid); a child that could not drop exits with 255.
pid_t StartAsNobody(const std::function<int()>& action);

// Gives root's directory to nobody's group, which may then write it (mode
// 0775), as a site's tree whose group holds another user: true when nobody
// can now make and rename entries in it (it can reach it).
bool OpenToNobodysGroup(const std::string& directory);

}  // namespace test_support
