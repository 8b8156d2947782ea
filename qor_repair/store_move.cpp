#include "store_move.h"

#include "entry_aside.h"
#include "store_files.h"
#include "store_pairing.h"
#include "store_replace.h"

namespace qor_repair {

namespace {

// Why a store found (st) is not the user's own store, set aside alone.
std::string UnlikeOwnStore(const struct stat& st, uid_t uid)
{
    if (!IsRootsOrUsers(st, uid)) return "the store is another user's, never copied in";
    return "the store is not a regular file";
}

// The store's file found, file, set aside alone (why): another user's where
// only root reaches it, under its own name (it is never the user's to move
// or remove; the kit never opens it there, and a reading of it pairs files
// of one owner only), root's or the user's beside it under a name SQLite
// never pairs with a store. The names judged.
std::set<std::string> SetAsideFile(int baseFd, const std::string& base, const StoreFiles::value_type& file,
                                   const std::string& why, TerminalJob& job)
{
    if (IsRootsOrUsers(file.second, job.terminal.user.uid)) return SetAsideAlone(baseFd, base, file, why, job.stamp);
    job.others.Take(baseFd, base, file.first, file.second, why);
    return {file.first};
}

// Whose a file of root's or the job's user's is, as a line names them.
std::string OwnerOf(const struct stat& st, const TerminalJob& job)
{
    return st.st_uid == 0 ? std::string("root") : job.terminal.user.name;
}

}  // namespace

// What SQLite could not read as the user's own store, or would read with
// another's file played in, is set aside, never changed nor copied in:
// another user's file, at the store's name or beside it, where only root
// reaches it (SetAsideFile); a store of root's or the user's that is not a
// regular file, alone (SetAsideStore: no file pairs with it); a file beside
// it that is not a regular file, one of root's or the user's beside a store
// of the other's (an aside pairs files of one owner only: SQLite reading it
// runs with its writer's rights), and one beside no store of the user's or
// root's, alone under a name SQLite never pairs with a store
// (SetAsideAlone), but for the user's or root's journal and -wal whose
// store a run cut short set aside without them: they join it
// (PairWithStoreLeft). The user's or root's store, whatever other names it
// has, is then copied with its own journal or -wal, and the copy checked
// (CopyAndCheck).
std::set<std::string> MoveStore(int baseFd, const std::string& base, TerminalJob& job)
{
    const uid_t uid = job.terminal.user.uid;
    StoreFiles found = FoundStoreFiles(baseFd);
    if (found.empty()) return {};
    std::set<std::string> judged;
    const auto store = found.find(kStore);
    const bool ownStore = store != found.end() && IsOwnFile(store->second, uid);
    const uid_t storeOwner = ownStore ? store->second.st_uid : uid;
    const std::string storeOwnerName = ownStore ? OwnerOf(store->second, job) : "";
    if (store != found.end() && !ownStore) {
        const std::string why = UnlikeOwnStore(store->second, uid);
        judged = IsRootsOrUsers(store->second, uid)
                     ? SetAsideStore(baseFd, base, {*store}, why + ": the store set aside whole, the kit makes its own",
                                     job.stamp)
                     : SetAsideFile(baseFd, base, *store, why + ": the kit makes its own", job);
        found.erase(store);
    }
    if (!ownStore) Add(&judged, PairWithStoreLeft(baseFd, base, &found, job));
    for (auto file = found.begin(); file != found.end();) {
        const bool own = IsOwnFile(file->second, uid);
        if (file->first == kStore || (ownStore && own && file->second.st_uid == storeOwner)) {
            ++file;
            continue;
        }
        std::string why;
        if (!own)
            why = "another user's or not a regular file: never played in";
        else if (ownStore)
            why = OwnerOf(file->second, job) + "'s, beside " + storeOwnerName +
                  "'s store: an aside pairs files of one owner only: never played in";
        else
            why = BesideNoStore(job) + HeldWithout(file->first) + ": never played into a new store";
        Add(&judged, SetAsideFile(baseFd, base, *file, why, job));
        file = found.erase(file);
    }
    if (ownStore) CopyAndCheck(baseFd, base, found, job, &judged);
    return judged;
}

}  // namespace qor_repair
