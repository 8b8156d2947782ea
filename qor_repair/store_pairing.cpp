#include "store_pairing.h"

#include <algorithm>
#include <vector>

#include "common/repair_command.h"
#include "entry_aside.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

// Whether an entry stands at pair with any of the store's endings.
bool PairTaken(int baseFd, const std::string& pair)
{
    return std::any_of(std::begin(kStoreFiles), std::end(kStoreFiles),
                       [&](const char* name) { return NameTaken(baseFd, pair + EndingOf(name)); });
}

// members renamed, each to pair with its own ending, never over an entry
// (the store's own file from storeAt, where it stands): false once one is
// taken, with those moved before it put back.
bool RenameToPair(int baseFd, const StoreFiles& members, const std::string& pair, const std::string& storeAt,
                  std::vector<std::string>* moved)
{
    const auto from = [&](const std::string& name) { return name == kStore ? storeAt : name; };
    for (const char* name : kStoreFiles) {
        if (members.count(name) == 0) continue;
        if (!RenameUnlessTaken(baseFd, from(name), baseFd, pair + EndingOf(name))) {
            // Taken meanwhile, by the only other one who may (the user).
            for (const std::string& back : *moved) RenameUnlessTaken(baseFd, pair + EndingOf(back), baseFd, from(back));
            moved->clear();
            return false;
        }
        moved->push_back(name);
    }
    return true;
}

// members, moved to pair each with its own ending (moved), said (why) by
// the names they had; the names old and new.
std::set<std::string> SaidPaired(const std::string& base, const StoreFiles& members,
                                 const std::vector<std::string>& moved, const std::string& pair, const std::string& why)
{
    std::set<std::string> judged = NamesOf(members);
    for (const std::string& name : moved) {
        const std::string aside = pair + EndingOf(name);
        Say(RepairWord(base + "/" + name) + " (" + Described(members.at(name)) + "): " + why +
            ": set aside whole: " + RepairWord(base + "/" + aside));
        judged.insert(aside);
    }
    return judged;
}

// Whether name is one SetAsideStore gives a store's own file:
// qor.db3.older-<14 digits>, "-" and six letters after it perhaps.
bool IsStoreAsideName(const std::string& name)
{
    const std::string first = kStore + std::string(".older-");
    if (name.compare(0, first.size(), first) != 0) return false;
    const std::string rest = name.substr(first.size());
    const auto all = [&](size_t from, size_t to, char low, char high) {
        return std::all_of(rest.begin() + from, rest.begin() + to, [&](char c) { return c >= low && c <= high; });
    };
    if (rest.size() != 14 && rest.size() != 21) return false;
    return all(0, 14, '0', '9') && (rest.size() == 14 || (rest[14] == '-' && all(15, 21, 'a', 'z')));
}

// Whether the time later comes after the time earlier.
bool After(const struct timespec& later, const struct timespec& earlier)
{
    return later.tv_sec != earlier.tv_sec ? later.tv_sec > earlier.tv_sec : later.tv_nsec > earlier.tv_nsec;
}

// The store the user's or root's journal or -wal found beside no store
// (companions) belongs to, set aside by a run cut short before it moved
// them (SetAsideStore moves the store's own file first): the one regular
// file of their own owner's in base, open on baseFd, at a name
// SetAsideStore gives, with their endings free, that was renamed (its
// status changed) no earlier than either was last written. A store set
// aside before they were written is not theirs, whatever its stamp, nor is
// one of another owner's: an aside pairs files of one owner only. Where
// more than one may be, none is guessed. Empty when none is.
std::string StoreLeftFor(int baseFd, const std::string& base, const StoreFiles& companions, uid_t uid)
{
    std::vector<std::string> found;
    for (const std::string& name : SortedNames(baseFd, base)) {
        struct stat st;
        if (!IsStoreAsideName(name) || !LstatAt(baseFd, name, &st) || !IsOwnFile(st, uid)) continue;
        if (std::all_of(companions.begin(), companions.end(), [&](const StoreFiles::value_type& file) {
                return file.second.st_uid == st.st_uid && !After(file.second.st_mtim, st.st_ctim) &&
                       !NameTaken(baseFd, name + EndingOf(file.first));
            }))
            found.push_back(name);
    }
    return found.size() == 1 ? found[0] : "";
}

}  // namespace

bool IsOwnFile(const struct stat& st, uid_t uid)
{
    return IsRootsOrUsers(st, uid) && S_ISREG(st.st_mode);
}

std::set<std::string> SetAsideStore(int baseFd, const std::string& base, const StoreFiles& members,
                                    const std::string& why, const std::string& stamp, const std::string& storeAt)
{
    const std::string first = kStore + std::string(".older-") + stamp;
    std::vector<std::string> moved;
    std::string pair = first;
    for (;;) {
        while (PairTaken(baseFd, pair)) pair = first + "-" + Letters(6);
        if (RenameToPair(baseFd, members, pair, storeAt, &moved)) break;
        pair = first;
    }
    return SaidPaired(base, members, moved, pair, why);
}

std::set<std::string> SetAsideAlone(int baseFd, const std::string& base, const StoreFiles::value_type& file,
                                    const std::string& why, const std::string& stamp)
{
    return {file.first, SetAsideSaid(baseFd, base, file.first, file.second, why, stamp)};
}

std::string BesideNoStore(const TerminalJob& job)
{
    return std::string("beside no ") + kStore + " of " + job.terminal.user.name + "'s or root's: ";
}

std::string HeldWithout(const std::string& name)
{
    const std::string ending = EndingOf(name);
    const std::string unread = ", which SQLite cannot read without its store";
    if (ending == "-wal") return "it holds the rows its store had not yet taken in" + unread;
    if (ending == "-journal") return "it holds its store's pages as they were before a write left unfinished" + unread;
    return "it holds only an index of a -wal, which SQLite makes anew";
}

std::set<std::string> PairWithStoreLeft(int baseFd, const std::string& base, StoreFiles* found, const TerminalJob& job)
{
    StoreFiles companions;
    for (const char* name : kPlayedIn) {
        const auto file = found->find(name);
        if (file != found->end() && IsOwnFile(file->second, job.terminal.user.uid)) companions.insert(*file);
    }
    if (companions.empty()) return {};
    const std::string pair = StoreLeftFor(baseFd, base, companions, job.terminal.user.uid);
    std::vector<std::string> moved;
    if (pair.empty() || !RenameToPair(baseFd, companions, pair, kStore, &moved)) return {};
    for (const std::string& name : moved) found->erase(name);
    return SaidPaired(
        base, companions, moved, pair,
        BesideNoStore(job) + "its store, set aside by a run cut short after its last write: paired with it");
}

}  // namespace qor_repair
