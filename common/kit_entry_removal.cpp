#include "common/kit_entry_removal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "common/directory_listing.h"
#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/kit_entry_table.h"
#include "common/printable_name.h"
#include "common/system_text.h"

using kit_door::IsOwn;

namespace {

// Directories one walk holds open, from where it starts down: one deeper is
// moved up beside where it started, under an aside name of its own, and
// walked in its turn. So the descriptors stay few, and a later turn never
// goes down again through more than these to reach what is left.
const size_t kLevelsHeld = 16;
const int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
const char kOutOfTime[] = "не удалена за отведённое время, удаление продолжится позже";

std::string ErrorText(const std::string& what)
{
    return what + ": " + ErrnoText(errno);
}

// Makes the directory open on fd (info: its fstat) the effective user's and
// closes it to everyone else, where the kit may (as root, or its own):
// whoever still holds it open can add nothing more to it, nor move what it
// holds. True when that is done or not the kit's to do; false, with
// *problem, when it failed.
bool TakeOver(int fd, const struct stat& info, std::string* problem)
{
    if (geteuid() != 0 && info.st_uid != geteuid()) return true;
    // The owner first: the former owner could open up a mode set before.
    if (info.st_uid != geteuid() && fchown(fd, geteuid(), getegid()) != 0) {
        *problem = ErrorText("не удалось сменить владельца");
        return false;
    }
    if ((info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
        *problem = ErrorText("не удалось закрыть");
        return false;
    }
    return true;
}

// The entries of the directory open on fd, read until until; false, with
// *problem, when it cannot be read or the time is up. Only for directories
// taken over (no one else adds to them): their names are few or were there
// before, and removing them costs more than reading them.
bool List(int fd, RemovalDeadline until, std::vector<ListedEntry>* entries, std::string* problem)
{
    switch (ListDirectory(fd, ListingBound{until, static_cast<size_t>(-1)}, entries, problem)) {
        case Listing::Whole:
            return true;
        case Listing::Cut:
            *problem = kOutOfTime;
            return false;
        case Listing::Failed:
            *problem = "не удалось прочитать директорию: " + *problem;
            return false;
    }
    return false;
}

// Removes directories set aside in parent, each with all it holds, until
// until.
class CTreeRemoval
{
public:
    CTreeRemoval(int parent, dev_t device, RemovalDeadline until, bool ownOnly = false)
        : m_parent(parent), m_device(device), m_until(until), m_ownOnly(ownOnly)
    {
    }
    ~CTreeRemoval()
    {
        for (const Level& level : m_way) close(level.fd);
    }
    CTreeRemoval(const CTreeRemoval&) = delete;
    CTreeRemoval& operator=(const CTreeRemoval&) = delete;

    // Removes the directory at aside in parent, and whatever the walk set
    // aside from below it. True when all is gone; otherwise false, with
    // *problem saying why the first thing stays, and *left naming a
    // directory in parent that holds it.
    bool Remove(const std::string& aside, std::string* left, std::string* problem)
    {
        std::vector<std::string> trees{aside};
        while (!trees.empty()) {
            if (Expired(m_until)) {
                *left = trees.back();
                *problem = kOutOfTime;
                return false;
            }
            const std::string tree = trees.back();
            trees.pop_back();
            Walk(tree, &trees);
            if (!m_problem.empty()) {
                *left = tree;
                *problem = m_problem;
                return false;
            }
        }
        return true;
    }

private:
    // A directory below, to walk into: its name, and where an own-only
    // removal renamed it from (to put it back at when the walk stops).
    struct Below
    {
        std::string name;
        std::string original;
    };

    // One directory on the way down, open, with the directories below it
    // still to walk into.
    struct Level
    {
        int fd;
        std::string name;      // in the directory above
        std::string original;  // its name before an own-only removal renamed it aside; or empty
        std::vector<Below> below;
    };

    // Removes the tree at name in parent as far as it may until the time is
    // up; a directory below the levels held goes aside, its name added to
    // trees.
    void Walk(const std::string& name, std::vector<std::string>* trees)
    {
        Enter(m_parent, name);
        while (!m_way.empty() && m_problem.empty()) {
            if (Expired(m_until)) {
                m_problem = kOutOfTime;
                break;
            }
            Level& level = m_way.back();
            if (level.below.empty()) {
                Leave();
                continue;
            }
            const Below next = std::move(level.below.back());
            level.below.pop_back();
            if (m_way.size() < kLevelsHeld) {
                Enter(level.fd, next.name, next.original);
                continue;
            }
            // Only the user's own goes, and what is moved up out of the tree
            // would be swept later by a removal that does not judge it: so
            // a tree this deep stays whole where it is.
            if (m_ownOnly) {
                level.below.push_back(next);
                m_problem = "вложенность больше " + std::to_string(kLevelsHeld);
                break;
            }
            const std::string aside = RenameAside(level.fd, next.name, m_parent, AsideName::Removal, "");
            if (aside.empty())
                m_problem = ErrorText("не удалось переименовать " + PrintableName(next.name));
            else
                trees->push_back(aside);
        }
        if (m_ownOnly) PutBack();
        for (const Level& level : m_way) close(level.fd);
        m_way.clear();
    }

    // An own-only walk that stopped puts what it renamed aside below the
    // top back at its names, so what stays is the tree as it was, less the
    // user's own files removed.
    void PutBack()
    {
        for (size_t i = m_way.size(); i-- > 0;) {
            const Level& level = m_way[i];
            for (const Below& below : level.below)
                if (!below.original.empty()) RenameNoReplace(level.fd, below.name, level.fd, below.original);
            if (i > 0 && !level.original.empty())
                RenameNoReplace(m_way[i - 1].fd, level.name, m_way[i - 1].fd, level.original);
        }
    }

    // Opens the directory at name in above, takes it over (unless the walk
    // takes only the user's own, which it judges entry by entry) and clears
    // it.
    void Enter(int above, const std::string& name, const std::string& original = "")
    {
        const int fd = openat(above, name.c_str(), kOpenDirectory);
        struct stat info;
        if (fd < 0 || fstat(fd, &info) != 0) {
            if (errno != ENOENT) m_problem = ErrorText("не удалось открыть " + PrintableName(name));
            if (fd >= 0) close(fd);
            return;
        }
        m_way.push_back(Level{fd, name, original, {}});
        if (info.st_dev != m_device)
            m_problem = PrintableName(name) + ": другая файловая система";
        else if (!Taken(name, info))
            return;
        else if (m_ownOnly)
            ClearOwn(&m_way.back());
        else if (TakeOver(fd, info, &m_problem))
            Clear(&m_way.back());
    }

    // Removes all the directory of level holds but the directories that are
    // not empty: those are taken over at once, whatever holds them open, and
    // kept to walk into.
    void Clear(Level* level)
    {
        std::vector<ListedEntry> entries;
        if (!List(level->fd, m_until, &entries, &m_problem)) return;
        for (const ListedEntry& entry : entries) {
            if (Expired(m_until)) return;
            const char* name = entry.name.c_str();
            if (!entry.directory && (unlinkat(level->fd, name, 0) == 0 || errno == ENOENT)) continue;
            if (!entry.directory && errno != EISDIR) {
                m_problem = ErrorText("не удалось удалить " + PrintableName(entry.name));
                return;
            }
            if (unlinkat(level->fd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
            if (errno != ENOTEMPTY && errno != EEXIST) {
                m_problem = ErrorText("не удалось удалить директорию " + PrintableName(entry.name));
                return;
            }
            const int below = openat(level->fd, name, kOpenDirectory);
            struct stat info;
            if (below < 0 || fstat(below, &info) != 0) {
                m_problem = ErrorText("не удалось открыть " + PrintableName(entry.name));
            } else if (info.st_dev != m_device) {
                m_problem = PrintableName(entry.name) + ": другая файловая система";
            } else if (TakeOver(below, info, &m_problem)) {
                level->below.push_back(Below{entry.name, ""});
            }
            if (below >= 0) close(below);
            if (!m_problem.empty()) return;
        }
    }

    // Removes the user's own entries of level's directory, one by one, each
    // renamed aside first and judged there (the directory stays open to
    // whoever it was open to): another's, or one deeper than a walk goes,
    // is put back and stops the walk; an own directory that is not empty is
    // kept, aside, to walk into.
    void ClearOwn(Level* level)
    {
        std::vector<ListedEntry> entries;
        if (!List(level->fd, m_until, &entries, &m_problem)) return;
        for (const ListedEntry& entry : entries) {
            if (Expired(m_until)) return;
            const std::string aside = RenameAside(level->fd, entry.name, level->fd, AsideName::Removal, "");
            if (aside.empty()) {
                if (errno != ENOENT) m_problem = ErrorText("не удалось переименовать " + PrintableName(entry.name));
                if (errno != ENOENT) return;
                continue;
            }
            struct stat found;
            if (fstatat(level->fd, aside.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
                m_problem = ErrorText("не удалось открыть " + PrintableName(entry.name));
            else if (found.st_dev != m_device)
                m_problem = PrintableName(entry.name) + ": другая файловая система";
            if (!m_problem.empty() || !Taken(entry.name, found)) {
                RenameNoReplace(level->fd, aside, level->fd, entry.name);
                return;
            }
            const int flags = S_ISDIR(found.st_mode) ? AT_REMOVEDIR : 0;
            if (unlinkat(level->fd, aside.c_str(), flags) == 0 || errno == ENOENT) continue;
            if (flags == 0 || (errno != ENOTEMPTY && errno != EEXIST)) {
                m_problem = ErrorText("не удалось удалить " + PrintableName(entry.name));
                RenameNoReplace(level->fd, aside, level->fd, entry.name);
                return;
            }
            level->below.push_back(Below{aside, entry.name});
        }
    }

    // Whether the entry info describes, at name, may be removed: with
    // m_ownOnly, only the effective user's own; otherwise m_problem names it.
    bool Taken(const std::string& name, const struct stat& info)
    {
        if (!m_ownOnly || IsOwn(info)) return true;
        m_problem = "содержит чужое: " + PrintableName(name) + " (" + OwnerAndMode(info) + ")";
        return false;
    }

    // Closes the deepest level, all it held removed, and removes it.
    void Leave()
    {
        const Level level = std::move(m_way.back());
        m_way.pop_back();
        close(level.fd);
        const int above = m_way.empty() ? m_parent : m_way.back().fd;
        if (unlinkat(above, level.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            m_problem = ErrorText("не удалось удалить директорию " + PrintableName(level.name));
    }

    const int m_parent;
    const dev_t m_device;
    const RemovalDeadline m_until;
    // Only the effective user's own entries go; another's stops the walk.
    const bool m_ownOnly;
    std::vector<Level> m_way;
    std::string m_problem;
};

}  // namespace

TreeRemoval RemoveOwnTree(int parent, const std::string& aside, RemovalDeadline until, std::string* said)
{
    struct stat folder;
    if (fstat(parent, &folder) != 0) {
        *said = ErrorText("не удалось прочитать директорию");
        return TreeRemoval::Stays;
    }
    CTreeRemoval removal(parent, folder.st_dev, until, true);
    std::string left;
    std::string problem;
    if (removal.Remove(aside, &left, &problem)) return TreeRemoval::Removed;
    // Whatever stopped it, out of time too: what is left goes back, to be
    // judged again at the next removal, never to a sweep that would not.
    *said = problem;
    return TreeRemoval::Stays;
}

bool RemoveSetAside(int parent, RemovalDeadline until, std::string* left)
{
    struct stat folder;
    std::vector<ListedEntry> entries;
    std::string problem;
    if (fstat(parent, &folder) != 0) {
        *left = ErrorText("не удалось прочитать директорию");
        return false;
    }
    // The directory may be shared: another user decides how many names it
    // holds, and only so many are looked at.
    const Listing listing = ListDirectory(parent, ListingBound{until, kNamesLookedAt}, &entries, &problem);
    if (listing == Listing::Failed) {
        *left = "не удалось прочитать директорию: " + problem;
        return false;
    }
    int count = 0;
    for (const ListedEntry& entry : entries) {
        // The table's SetAside row: the kit user's own goes, another's stays.
        KitEntry judged;
        if (!IsSetAsideName(entry.name) || !LookAtKitEntry(parent, entry.name, EntryName::SetAside, &judged) ||
            judged.action != EntryAction::Remove)
            continue;
        const struct stat& info = judged.st;
        if (!S_ISDIR(info.st_mode)) {
            if (unlinkat(parent, entry.name.c_str(), 0) == 0 || errno == ENOENT) continue;
            if (count++ == 0) *left = ErrorText(PrintableName(entry.name));
            continue;
        }
        std::string stays;
        CTreeRemoval removal(parent, folder.st_dev, until);
        if (removal.Remove(entry.name, &stays, &problem)) continue;
        if (count++ == 0) *left = PrintableName(stays) + " (" + problem + ")";
    }
    if (count > 1) *left += " и ещё " + std::to_string(count - 1);
    if (listing == Listing::Cut) {
        if (count > 0) *left += "; ";
        *left += "директория просмотрена не вся (не более " + std::to_string(kNamesLookedAt) +
                 " имён за раз и в отведённое время), остальное — позже";
        return false;
    }
    return count == 0;
}
