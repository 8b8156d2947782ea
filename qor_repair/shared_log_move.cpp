#include "shared_log_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/foreign_entry.h"
#include "common/repair_command.h"
#include "common/user_name.h"
#include "entry_aside.h"
#include "repair_lines.h"
#include "repair_user.h"
#include "roots_aside.h"

namespace qor_repair {

namespace {

// An older log set aside, open on fd, at path.
using OlderLog = std::pair<HeldFd, std::string>;

// Root, then each user named, then each user whose own log directory (a
// directory of its own at the name its kit logs to) stands in one of the
// older logs, whoever was named: each user and user id once. A user left
// out would lose its log directory, and its kit would log to standard error
// alone.
std::vector<RepairUser> Everyone(const std::vector<RepairUser>& users, const std::vector<OlderLog>& olderLogs)
{
    std::vector<RepairUser> found = users;
    for (const auto& [olderFd, older] : olderLogs) {
        for (const std::string& name : SortedNames(olderFd.Get(), older)) {
            const struct stat st = LstatFound(olderFd.Get(), name);
            if (S_ISDIR(st.st_mode) && st.st_uid != 0 && UserName(st.st_uid) == name)
                found.push_back(UserWithId(st.st_uid));
        }
    }
    std::vector<RepairUser> everyone{{"root", 0, 0}};
    for (const RepairUser& user : found) {
        const auto same = [&](const RepairUser& other) { return other.name == user.name && other.uid == user.uid; };
        if (std::none_of(everyone.begin(), everyone.end(), same)) everyone.push_back(user);
    }
    return everyone;
}

// Whether the entry st describes may stay as the user's log directory: a
// directory of root's (handed over) or of the user's own.
bool MayBeUserLog(const struct stat& st, uid_t uid)
{
    return S_ISDIR(st.st_mode) && IsRootsOrUsers(st, uid);
}

// Each entry directly in the user's log directory (at path, open on fd,
// closed already) of a user neither root nor the user (another user could
// write there before it was closed) set aside whole where only root reaches
// it, in others: never the user's to move or remove.
void SetAsideOthers(int fd, const std::string& path, const RepairUser& user, RootsAside& others)
{
    for (const std::string& name : SortedNames(fd, path)) {
        const struct stat st = LstatFound(fd, name);
        if (!IsRootsOrUsers(st, user.uid))
            others.Take(fd, path, name, st, "another user's, in " + user.name + "'s log directory");
    }
}

// log/USER (log: its path), in the log open on logFd, a directory of the
// user's, 0700: what else stands there (a link, a file, another user's
// directory, which keeps its owner) set aside whole first, root's handed
// over, the user's own closed, a missing one made; another user's entries
// found in it set aside where only root reaches it before it is the
// user's. Its descriptor.
HeldFd MakeUserLog(int logFd, const std::string& log, const RepairUser& user, const std::string& stamp)
{
    const std::string path = log + "/" + user.name;
    struct stat st;
    bool found = LstatAt(logFd, user.name, &st);
    if (found && !MayBeUserLog(st, user.uid)) {
        SetAsideSaid(logFd, log, user.name, st, "not " + user.name + "'s log directory", stamp);
        found = false;
    }
    const bool made = !found;
    if (made) {
        if (mkdirat(logFd, user.name.c_str(), 0700) != 0) ThrowErrno(path);
        st = LstatFound(logFd, user.name);
    }
    HeldFd fd(OpenJudged(logFd, user.name, st, kDirectoryFlags, path));
    if (!made) {
        // Closed first, its owner kept: nothing another user makes in it
        // meanwhile stays there once it is the user's.
        if (fchmod(fd.Get(), 0700) != 0) ThrowErrno(path);
        RootsAside others(logFd, log, user.name, stamp);
        SetAsideOthers(fd.Get(), path, user, others);
    }
    if (st.st_uid != user.uid || (st.st_mode & 07777) != 0700) {
        if (fchown(fd.Get(), user.uid, user.gid) != 0 || fchmod(fd.Get(), 0700) != 0) ThrowErrno(path);
        if (!made) Say(RepairWord(path) + " (" + Described(st) + "): now " + user.name + "'s, 0700");
    }
    if (made) Say(RepairWord(path) + ": made, " + user.name + "'s, 0700");
    return fd;
}

// The user's own directory in the older log open on asideFd (at path),
// closed (root's, 0700) before it is looked into: the user's files in it
// go to the user's new one. None (-1) when no directory of the user's
// stands there.
HeldFd OpenOlderUserLog(int asideFd, const std::string& path, const RepairUser& user)
{
    struct stat st;
    if (!LstatAt(asideFd, user.name, &st) || !S_ISDIR(st.st_mode) || st.st_uid != user.uid) return HeldFd();
    const std::string own = path + "/" + user.name;
    HeldFd fd(OpenJudged(asideFd, user.name, st, kDirectoryFlags, own));
    CloseDirectory(fd.Get(), 0700, own);
    return fd;
}

// Only what the user could have made alone goes into the user's log
// directory (open on targetFd): a regular file of its own with one link (a
// hard link may be another's name for it), under its name and never over
// an entry there. How many of those in the directory open on sourceFd (at
// source) went.
int MoveOwnFiles(int sourceFd, const std::string& source, uid_t uid, int targetFd)
{
    int moved = 0;
    for (const std::string& name : SortedNames(sourceFd, source)) {
        const struct stat st = LstatFound(sourceFd, name);
        if (S_ISREG(st.st_mode) && st.st_uid == uid && st.st_nlink == 1 &&
            RenameUnlessTaken(sourceFd, name, targetFd, name))
            ++moved;
    }
    return moved;
}

// Why an entry of the older log is left: its kind, owner and mode, and what
// kept it out of its user's directory (named: the users of the move;
// lookedInto: a user's own directory, its files moved out already).
std::string LeftBecause(const struct stat& st, const std::vector<RepairUser>& named, bool lookedInto)
{
    const std::string why = Described(st);
    if (S_ISLNK(st.st_mode)) return why + ": not followed";
    if (S_ISDIR(st.st_mode) && lookedInto)
        return why + ": its user's own log directory, its user's files moved out, what stays named below";
    if (S_ISDIR(st.st_mode))
        return why + ": a directory, moved from only where it is a user's own at its user's name, not entered";
    if (!S_ISREG(st.st_mode)) return why + ": not a regular file";
    if (st.st_nlink != 1)
        return why + ", " + std::to_string(st.st_nlink) + " links: a hard link may be another's name for it";
    const auto owns = [&](const RepairUser& user) { return user.uid == st.st_uid; };
    if (std::none_of(named.begin(), named.end(), owns)) return why + ": its user is not named in the move";
    return why + ": its name is taken in its user's log directory";
}

// Each entry left in the directory open on fd, at directory, named in left,
// with why. Whether each is root's, and no directory but one in looked
// (whose entries are named too): only then may root remove them all.
bool NameLeft(int fd, const std::string& directory, const std::vector<RepairUser>& named,
              const std::vector<std::string>& looked, NamedList* left)
{
    bool roots = true;
    for (const std::string& name : SortedNames(fd, directory)) {
        const struct stat st = LstatFound(fd, name);
        const bool lookedInto = std::find(looked.begin(), looked.end(), directory + "/" + name) != looked.end();
        left->Add(RepairWord(directory + "/" + name) + " (" + LeftBecause(st, named, lookedInto) + ")");
        roots = roots && st.st_uid == 0 && (!S_ISDIR(st.st_mode) || lookedInto);
    }
    return roots;
}

// The older log set aside at aside in the profile root, closed (root's,
// 0700) before it is looked into; none (-1) when it is no directory, which
// is said, for root to look at.
HeldFd OpenOlderLog(int rootFd, const std::string& root, const std::string& aside)
{
    const std::string path = root + "/" + aside;
    const int opened = openat(rootFd, aside.c_str(), kDirectoryFlags);
    if (opened < 0) {
        if (errno != ELOOP && errno != ENOTDIR) ThrowErrno(path);
        Say(RepairWord(path) + ": " + Described(LstatFound(rootFd, aside)) + ", for root to look at");
        return HeldFd();
    }
    HeldFd asideFd(opened);
    CloseDirectory(asideFd.Get(), 0700, path);
    return asideFd;
}

// Into each user's log directory (userLogs, as everyone lists the users),
// the user's own files from the older log open on asideFd (at path): from
// its top, and from the user's own directory there, closed first. What is
// left is named, for root to look at; its removal is advised only where
// all of it is root's.
void MoveOlderLog(int asideFd, const std::string& root, const std::string& path,
                  const std::vector<RepairUser>& everyone, const std::vector<HeldFd>& userLogs)
{
    // The directories left entries are named in: the top, then the users' own.
    std::vector<std::pair<int, std::string>> sources{{asideFd, path}};
    std::vector<HeldFd> ownDirectories;
    for (size_t i = 0; i < everyone.size(); ++i) {
        const RepairUser& user = everyone[i];
        HeldFd own = OpenOlderUserLog(asideFd, path, user);
        int moved = MoveOwnFiles(asideFd, path, user.uid, userLogs[i].Get());
        if (own.Get() >= 0) {
            sources.emplace_back(own.Get(), path + "/" + user.name);
            moved += MoveOwnFiles(own.Get(), sources.back().second, user.uid, userLogs[i].Get());
            ownDirectories.push_back(std::move(own));
        }
        Say(RepairWord(root + "/log/" + user.name) + ": " + std::to_string(moved) + " files moved in");
    }
    std::vector<std::string> looked;
    for (const auto& source : sources) looked.push_back(source.second);
    const std::string word = RepairWord(path);
    NamedList left("left in " + word);
    bool roots = true;
    for (const auto& [fd, directory] : sources) roots = NameLeft(fd, directory, everyone, looked, &left) && roots;
    // The older log's name ends in its stamp: never in a newline, so it has
    // a word for ls and rm.
    const std::string listing = "ls -laR " + ShellWord(path);
    left.End(listing);
    Say("left in " + word + " for root to look at: " + std::to_string(left.Count()) + " entries; to list them", listing,
        ", run: ");
    if (roots)
        Say("all left in " + word + " is root's; once root has looked at it", "rm -r " + ShellWord(path), ", run: ");
    else
        Say("some left in " + word + " may be other users', which stay theirs: it is not to be removed");
}

// The older logs to empty into the users' own directories, in the profile
// root open on rootFd (at root): each an earlier run set aside (root's
// directory, "log.older-…", closed to others), where a run for fewer users
// left the others' files, then aside, the one this run set aside (none
// when empty). Another user's entry at such a name is none of the kit's.
std::vector<std::string> OlderLogNames(int rootFd, const std::string& root, const std::string& aside)
{
    const std::string prefix = "log.older-";
    std::vector<std::string> names;
    for (const std::string& name : SortedNames(rootFd, root)) {
        if (name.compare(0, prefix.size(), prefix) != 0 || name == aside) continue;
        const struct stat st = LstatFound(rootFd, name);
        if (S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & kOpenToOthers) == 0) names.push_back(name);
    }
    if (!aside.empty()) names.push_back(aside);
    return names;
}

}  // namespace

void MoveLog(int rootFd, const std::string& root, const std::vector<RepairUser>& users, const std::string& stamp)
{
    const std::string log = root + "/log";
    struct stat st;
    const bool found = LstatAt(rootFd, "log", &st);
    // A second run finds root's log that no one else may write, and keeps it.
    std::string aside;
    if (found && (!S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & kOpenToOthers) != 0)) {
        if (S_ISDIR(st.st_mode)) RefuseOtherMount(rootFd, "log", log, MountOf(rootFd, ".", root), log);
        aside = SetAside(rootFd, "log", "log.older-" + stamp);
        Say("the older log is now " + RepairWord(root + "/" + aside));
    }
    const bool fresh = !found || !aside.empty();
    if (fresh && mkdirat(rootFd, "log", 0700) != 0) ThrowErrno(log);
    const int opened = openat(rootFd, "log", kDirectoryFlags);
    if (opened < 0) ThrowErrno(log);
    const HeldFd logFd(opened);
    if (fresh) {
        CloseDirectory(logFd.Get(), 0755, log, false);
        Say(RepairWord(log) + ": made, root's, 0755");
    }
    std::vector<OlderLog> olderLogs;
    for (const std::string& name : OlderLogNames(rootFd, root, aside)) {
        HeldFd olderFd = OpenOlderLog(rootFd, root, name);
        if (olderFd.Get() >= 0) olderLogs.emplace_back(std::move(olderFd), root + "/" + name);
    }
    const std::vector<RepairUser> everyone = Everyone(users, olderLogs);
    std::vector<HeldFd> userLogs;
    for (const RepairUser& user : everyone) userLogs.push_back(MakeUserLog(logFd.Get(), log, user, stamp));
    for (const auto& [olderFd, older] : olderLogs) MoveOlderLog(olderFd.Get(), root, older, everyone, userLogs);
}

}  // namespace qor_repair
