#include "terminal_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/directory_listing.h"
#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/kit_entry_removal.h"
#include "common/kit_entry_walk.h"
#include "common/repair_command.h"
#include "common/repair_deadline.h"
#include "common/system_text.h"
#include "log_levels.h"
#include "log_message.h"

namespace loyalty {

namespace {

using ulmarsh::CLogMessage;
using ulmarsh::LOG_INF;
using ulmarsh::LOG_WAR;

// The kit makes its tree two levels deep; what lies deeper than this is
// looked at no further, rather than hold a descriptor per level.
constexpr int kDepthLimit = 16;

// Where the repairs of one terminal's tree stand.
struct TreeWalk
{
    std::string terminal;  // its directory, which the lines' command repairs
    RemovalDeadline until;
    const log4cplus::Logger& logger;
};

void Repair(int fd, const std::string& path, int depth, const TreeWalk& walk);

bool IsTerminalDirectoryName(const std::string& name)
{
    for (const char* known : kTerminalDirectories)
        if (name == known) return true;
    return false;
}

// The directory at name in the one open on fd, at path, through the door:
// the kit user's own is repaired as its parent is; another's costs a WAR
// line, and nothing in it is looked at; so does one at a name the repair set
// it aside to, whoever's, which is root's to look at. What is no directory
// is passed by.
void RepairBelow(int fd, const std::string& path, const std::string& name, int depth, const TreeWalk& walk)
{
    const log4cplus::Logger& logger = walk.logger;
    const std::string entry = path + "/" + name;
    KitEntry below;
    std::string problem;
    if (!OpenKitEntry(fd, name, EntryName::TreeDirectory, O_RDONLY | O_DIRECTORY, 0, &below, &problem)) {
        if (!problem.empty())
            CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
                .Write("Директория %s не просмотрена: %s", RepairWord(entry).c_str(), problem.c_str());
        return;
    }
    if (!S_ISDIR(below.st.st_mode)) return;
    if (below.action == EntryAction::Refuse || IsSetAsideForRoot(entry, below.st)) {
        CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
            .Write("%s", EntryLine(EntryName::TreeDirectory, entry, below.st, walk.terminal).c_str());
        return;
    }
    if (depth >= kDepthLimit) {
        CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
            .Write("Директория %s не просмотрена: вложенность больше %d", RepairWord(entry).c_str(), kDepthLimit);
        return;
    }
    if (below.fd >= 0) Repair(below.fd, entry, depth + 1, walk);
}

void Repair(int fd, const std::string& path, int depth, const TreeWalk& walk)
{
    const log4cplus::Logger& logger = walk.logger;
    const RemovalDeadline until = walk.until;
    NarrowTerminalDirectory(fd, path, logger);
    // The kit's own directories by name first, whatever stands beside
    // them: an earlier kit's tree was open to every user, who could have
    // filled it with more names than any listing reads.
    if (depth == 0)
        for (const char* name : kTerminalDirectories) RepairBelow(fd, path, name, depth, walk);
    std::string left;
    if (!RemoveSetAside(fd, until, &left))
        CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
            .Write("В директории %s осталось отложенное к удалению: %s", RepairWord(path).c_str(), left.c_str());
    // Within the start's bound.
    std::vector<ListedEntry> entries;
    std::string problem;
    if (ListDirectory(fd, ListingBound{until, kNamesLookedAt}, &entries, &problem) != Listing::Whole)
        CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
            .Write("Директория %s просмотрена не вся%s%s", RepairWord(path).c_str(), problem.empty() ? "" : ": ",
                   problem.c_str());
    for (const ListedEntry& listed : entries) {
        // The start's one deadline, inside the loop as well: each entry may
        // cost a line.
        if (Expired(until)) {
            CLogMessage(logger, LOG_WAR, __FILE__, __LINE__)
                .Write("Директория %s просмотрена не вся: время на исправления истекло", RepairWord(path).c_str());
            return;
        }
        const std::string& name = listed.name;
        if (depth == 0 && IsTerminalDirectoryName(name)) continue;
        // Leftovers are the set-aside sweep's, whoever's they are.
        if (IsSetAsideName(name)) continue;
        // So are the store's companions: the store judges what stands there
        // at each start and sets aside what it did not write, with the one
        // line that says where and how to remove it. Advice to hand it over
        // would lead to its being played into the store.
        if (IsStoreCompanionName(name)) continue;
        RepairBelow(fd, path, name, depth, walk);
    }
}

}  // namespace

void NarrowTerminalDirectory(int fd, const std::string& path, const log4cplus::Logger& logger)
{
    struct stat before;
    if (!CloseKitDirectory(fd, EntryName::TreeDirectory, kTerminalDirectoryMode, &before)) return;
    CLogMessage(logger, LOG_INF, __FILE__, __LINE__)
        .Write("Директория профиля %s закрыта для других пользователей: права 0%o заменены на 0%o",
               RepairWord(path).c_str(), static_cast<unsigned>(before.st_mode & 07777),
               static_cast<unsigned>(kTerminalDirectoryMode));
}

std::string TerminalDirectoryRefusal(const std::string& terminal, const std::string& path, int fd)
{
    KitEntry held;
    if (!JudgeHeldEntry(fd, EntryName::TreeDirectory, &held) || held.action != EntryAction::Refuse) return "";
    // Another register user's terminal is checked as that user: no repair
    // of root's is that user's to take.
    if (path == terminal && held.found == EntryFound::AnotherUsers)
        return EntryLine(EntryName::TreeDirectory, path, held.st, "") + "; " + kAnotherUsersTerminal;
    return EntryLine(EntryName::TreeDirectory, path, held.st, terminal);
}

std::string WayDirectoryRefusal(const std::string& terminal, const std::string& path, int fd, bool profileRoot)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return "Директория профиля " + RepairWord(path) + " недоступна (" + ErrnoText(errno) + ")";
    if (!LetsOthersRename(st)) return "";
    const std::string olderLayout = profileRoot ? std::string(kOlderKitLayout) + "; " : "";
    return "Директория профиля " + RepairWord(path) + " открыта для записи другим пользователям (" + OwnerAndMode(st) +
           "); " + olderLayout + RepairAdviceFor(terminal);
}

std::string TerminalPathLine(const std::string& terminal, const std::string& path, const std::string& problem)
{
    // Below the terminal's directory the kit makes its own "base" and "log":
    // what stands at their names is judged there; the terminal's own name
    // may be another register user's terminal, which is never repaired for
    // this user.
    const bool below = path.size() > terminal.size();
    const std::string judged = below ? path : terminal;
    KitEntry entry;
    std::string unopened;
    if (OpenKitEntryAt(judged, EntryName::TreeDirectory, O_PATH | O_DIRECTORY, 0, &entry, &unopened)) {
        // Root's, which the walk takes, and closed to the kit's user: what
        // the user cannot enter is named with its owner and mode. What the
        // walk refused it named so already.
        const bool roots = S_ISDIR(entry.st.st_mode) && entry.found == EntryFound::RootsWhileNotRoot;
        const std::string line = roots ? problem + ": " + OwnerAndMode(entry.st) : problem;
        if (!below && entry.found == EntryFound::AnotherUsers) return line + "; " + kAnotherUsersTerminal;
        const std::string advice = RepairAdvice(EntryName::TreeDirectory, judged, entry.st, terminal);
        return advice.empty() ? line : line + "; " + advice;
    }
    // Only root makes a terminal's directory, and the repair makes it the
    // user's.
    if (errno != ENOENT || below) return problem;
    return problem + "; " + RepairAdviceFor(terminal);
}

void RepairTerminalTree(int fd, const std::string& path, const log4cplus::Logger& logger)
{
    // The rule every directory below it meets too.
    KitEntry held;
    if (!JudgeHeldEntry(fd, EntryName::TreeDirectory, &held) || held.action == EntryAction::Refuse) return;
    // The start's repairs share one deadline with its logging's and its
    // store's.
    BeginRepairs();
    Repair(fd, path, 0, TreeWalk{path, RepairsUntil(), logger});
}

}  // namespace loyalty
