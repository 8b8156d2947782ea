/*
 * Replaces the older shared log's prefix in each .logconf the kits take: the whole text is read
 * and searched, and only a file that has the prefix is copied aside and then rewritten.
 */
#include "logconf_move.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/repair_command.h"
#include "entry_aside.h"
#include "repair_lines.h"
#include "settings_owners.h"

namespace qor_repair {

namespace {

// The closing slash is part of what is replaced: "${ProfilePath}log/a.log" becomes
// "${UserLogPath}a.log", while "${ProfilePath}logs/" does not match.
const std::string kOlderLog = "${ProfilePath}log/";
const std::string kUserLog = "${UserLogPath}";

std::string WithUserLog(std::string text)
{
    // The search goes on past the text just put in, so that text is never searched again.
    for (size_t at = text.find(kOlderLog); at != std::string::npos; at = text.find(kOlderLog, at + kUserLog.size()))
        text.replace(at, kOlderLog.size(), kUserLog);
    return text;
}

void MoveLogconf(const SettingsDirectory& settings, const std::string& name, const struct stat& st)
{
    const std::string path = settings.path + "/" + name;
    // One the kits refuse is left as it is, for root to read
    // (RefuseOpenSettings).
    if (!KitsTakeSettings(name, st)) return;
    std::string data;
    try {
        const HeldFd fd(OpenSettingsFile(settings, name, st));
        data = ReadSettingsFile(fd.Get(), path);
    } catch (const Refused& refusal) {
        Refuse(RepairWord(path) + ": " + refusal.what() + ": left as it is");
        return;
    }
    // A file already moved ends here, so a second run neither copies nor rewrites it.
    if (data.find(kOlderLog) == std::string::npos) return;
    // Kept before the rewrite: if the copy throws, the file still has its old text.
    const std::string copy = KeepCopy(settings, name, data);
    RewriteSettingsFile(settings, name, WithUserLog(data), st);
    Say(RepairWord(path) +
        ": ${ProfilePath}log/ is now ${UserLogPath} (each user's own log/<user>); the file as it was: " +
        RepairWord(copy) + " (root's, 0600)");
}

}  // namespace

void MoveLogconfs(const SettingsDirectory& settings)
{
    ForEachSettingsFile(settings, IsLogconfName,
                        [&](const std::string& name, const struct stat& st) { MoveLogconf(settings, name, st); });
}

}  // namespace qor_repair
