/*
 * Judges from ownership alone, changing nothing, which other users a terminal belongs to.
 * RepairTerminal runs KitEntriesIn first and passes its entries, with the directory's own stat, to
 * OwnersOf, before the lock is taken or made. An empty users list lets the repair go on; otherwise
 * it is refused with the text built here, unless --hand-over was given.
 */
#include "terminal_owner.h"

#include <fcntl.h>

#include <algorithm>

#include "common/linux/profile_lock_file.h"
#include "common/user_name.h"
#include "entry_aside.h"

namespace qor_repair {

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items)
{
    std::string listed;
    // The first item is tested before the last, so a single item, being both, gets no separator.
    for (size_t i = 0; i < items.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return listed;
}

}  // namespace

TerminalOwners OwnersOf(const struct stat& terminal, const std::vector<KitEntryFound>& inside, uid_t uid)
{
    TerminalOwners owners;
    if (terminal.st_uid == uid) return owners;
    std::vector<KitEntryFound> telling;
    bool usersOwn = false;
    if (terminal.st_uid != 0) {
        telling.push_back({"directory", terminal});
        // A third user's entries are passed over, so users holds exactly one uid on this branch.
        for (const KitEntryFound& entry : inside)
            if (entry.st.st_uid == terminal.st_uid) telling.push_back(entry);
    } else {
        if ((terminal.st_mode & kOpenToOthers) != 0) return owners;
        // The named user's own entry joins no list but clears theirsAlone below: base of uid 1001
        // beside a log of uid's gives users {1001} and false.
        for (const KitEntryFound& entry : inside) {
            if (entry.st.st_uid == uid)
                usersOwn = true;
            else if (entry.st.st_uid != 0)
                telling.push_back(entry);
        }
    }
    // First-found order is kept, as the refusal names users[0].
    for (const KitEntryFound& entry : telling)
        if (std::find(owners.users.begin(), owners.users.end(), entry.st.st_uid) == owners.users.end())
            owners.users.push_back(entry.st.st_uid);
    std::vector<std::string> whose;
    for (const uid_t user : owners.users) {
        std::vector<std::string> whats;
        for (const KitEntryFound& entry : telling)
            if (entry.st.st_uid == user) whats.push_back(entry.what);
        whose.push_back("its " + Listed(whats) + (whats.size() > 1 ? " are " : " is ") + UserName(user) + "'s");
    }
    owners.said = Listed(whose);
    // Run for the owner of its directory, the repair takes it as that
    // user's own; in root's, only where nothing else there is another's.
    owners.theirsAlone = terminal.st_uid != 0 || (owners.users.size() == 1 && !usersOwn);
    return owners;
}

std::vector<KitEntryFound> KitEntriesIn(int fd)
{
    const std::string lock = profile_lock::kLockFileName;
    std::vector<KitEntryFound> found;
    const auto look = [&found](int in, const std::string& name, const std::string& what) {
        struct stat st;
        if (LstatAt(in, name, &st)) found.push_back({what, st});
    };
    look(fd, "base", "base");
    look(fd, "log", "log");
    look(fd, lock, "lock file");
    look(fd, lock + ".d", "lock's turn");
    // Where base is missing, a link or no directory, the open fails and the store's names are
    // skipped; base itself was recorded above if present.
    const HeldFd base(openat(fd, "base", kDirectoryFlags));
    if (base.Get() >= 0) {
        look(base.Get(), "qor.db3", "store");
        look(base.Get(), "qor.db3-wal", "store's -wal");
        look(base.Get(), "qor.db3-journal", "store's journal");
    }
    return found;
}

}  // namespace qor_repair
