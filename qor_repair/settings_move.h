// The site's settings directory moved (--settings): the passwords out of
// what every register user's kit reads, an older .logconf pointed at each
// user's own log directory, tessik's settings closed, and every other file
// others may read that holds a value the kit never shows refused by name.
#pragma once

#include <string>
#include <vector>

#include "repair_targets.h"

namespace qor_repair {

// The settings directory at settings (walked from "/": root's, that group
// and others cannot write) moved for users, whose data lie below
// profileRoot; each refusal said.
void MoveSettings(const std::string& settings, const std::string& profileRoot, const std::vector<RepairUser>& users,
                  const std::string& stamp);

}  // namespace qor_repair
