// The .logconf files of the settings directory moved out of the older
// layout's shared log.
#pragma once

#include "settings_files.h"

namespace qor_repair {

// A .logconf naming the shared log of the older layout ("${ProfilePath}log/")
// names each user's own instead ("${UserLogPath}"), its owner, group and mode
// kept (the register users it was given to read it still); its old text
// kept for root. Each one changed said; one that cannot be read refused.
void MoveLogconfs(const SettingsDirectory& settings);

}  // namespace qor_repair
