// env_vars.xml, which every register user's kit reads, moved out of the
// older layout: no one user's secrets left in what all of them read.
#pragma once

#include <string>
#include <vector>

#include "repair_targets.h"
#include "settings_files.h"

namespace qor_repair {

// env_vars.xml: root's, 0644, with only the root element's attributes the
// kit shows (but one user's key) and its empty passwords, the rest taken
// out, names and all, its text as it was kept for root; on a machine of one
// register user, that user's, 0600, whole, its text kept for root too. A
// user's file only its user reads is left on a move naming one user, and
// on a move naming more is made the one all of them read only while a copy
// kept for root holds its text, else refused: what one user wrote reaches
// no other's kit. A new file either way: others may hold the old one open.
// Each thing done said; what cannot be refused.
void MoveEnvVars(const SettingsDirectory& settings, const std::vector<RepairUser>& users);

}  // namespace qor_repair
