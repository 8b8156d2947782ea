#include "settings_move.h"

#include <fcntl.h>

#include <functional>

#include "entry_aside.h"
#include "env_vars_move.h"
#include "logconf_move.h"
#include "profile_walk.h"
#include "readable_settings.h"
#include "repair_lines.h"
#include "settings_files.h"

namespace qor_repair {

void MoveSettings(const std::string& settings, const std::vector<RepairUser>& users, const std::string& stamp)
{
    HeldFd settingsFd;
    try {
        settingsFd = HeldFd(OpenClosedPath(settings));
    } catch (const Refused& refusal) {
        Refuse(std::string(refusal.what()) + ": nothing in it changed");
        return;
    }
    const SettingsDirectory directory{settingsFd.Get(), settings, stamp};
    // The site's passwords as the settings hold them before the move takes
    // them out: no file others may read may hold one.
    std::vector<SitePassword> passwords;
    // What every register user's kit reads first; the files others may read
    // are judged last, once the move has closed what it closes. A step's
    // refusal or failure stops none of the steps after it.
    const std::function<void()> steps[] = {[&] { passwords = SitePasswords(directory); },
                                           [&] { MoveEnvVars(directory, users); }, [&] { MoveLogconfs(directory); },
                                           [&] { CloseToolSettings(directory, passwords); },
                                           [&] { RefuseReadableSecrets(directory, passwords); }};
    for (const auto& step : steps) EachRefusedAlone(step);
}

}  // namespace qor_repair
