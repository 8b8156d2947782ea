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
#include "settings_owners.h"
#include "settings_site.h"
#include "settings_trusted.h"

namespace qor_repair {

void MoveSettings(const std::string& settings, const std::string& profileRoot, const std::vector<RepairUser>& users,
                  const std::string& stamp)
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
    // them out, which no file others may read may hold, and the files the
    // settings name for the kit to trust.
    SiteSettings site;
    std::vector<TrustedFile> trusted;
    // What another than its owners could have written is set aside first:
    // nothing is read from it. Then what every register user's kit reads;
    // the files others may read or write are judged last, once the move has
    // closed what it closes. A step's refusal or failure stops none of the
    // steps after it.
    const std::function<void()> steps[] = {[&] { SetAsideForeignSettings(directory, profileRoot); },
                                           [&] { site = ReadSiteSettings(directory); },
                                           [&] { trusted = FindTrustedFiles(directory); },
                                           [&] { MoveEnvVars(directory, users, site.passwords); },
                                           [&] { MoveLogconfs(directory); },
                                           [&] { CloseToolSettings(directory, site.passwords); },
                                           [&] { RefuseReadableSecrets(directory, site.passwords, trusted); },
                                           [&] { JudgeTrustedFiles(directory, trusted); },
                                           [&] { RefuseOpenSettings(directory); }};
    for (const auto& step : steps) EachRefusedAlone(step);
}

}  // namespace qor_repair
