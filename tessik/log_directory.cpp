/*
 * Finds listed directories again while keeping at most nine descriptors between calls, and builds
 * paths from the chain of parents. The cursor records the way from the profile directory down to
 * the directory held, with descriptors for the lowest part of it. Reach starts from that part,
 * going up by ".." where needed, or else from the anchor, and then goes down name by name. What it
 * opens on the way is compared with the status taken at listing.
 */
#include "log_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/kit_entry.h"
#include "common/kit_entry_walk.h"
#include "common/same_file.h"
#include "common/system_text.h"

namespace {

const char kNotTheSame[] = "уже не та директория, что при обходе";

}  // namespace

std::shared_ptr<const CLogDirectory> MakeLogDirectory(const std::shared_ptr<const CLogDirectory>& parent,
                                                      const std::string& name, const std::string& anchorPath,
                                                      const struct stat& info)
{
    // An anchor counts its own path, another directory its parent's length plus a slash and its
    // name: "log" below a path of 10 characters gives 14, the length LogDirectoryPath builds.
    const size_t length = !anchorPath.empty() || !parent ? anchorPath.size() : parent->pathLength + 1 + name.size();
    return std::make_shared<const CLogDirectory>(
        CLogDirectory{parent, name, anchorPath, length, info, parent ? parent->depth + 1 : 0});
}

std::string LogDirectoryPath(const CLogDirectory& directory)
{
    std::vector<const CLogDirectory*> below;
    const CLogDirectory* anchor = &directory;
    for (; !anchor->IsAnchor() && anchor->parent; anchor = anchor->parent.get()) below.push_back(anchor);
    std::string path = anchor->anchorPath;
    path.reserve(directory.pathLength);
    for (auto next = below.rbegin(); next != below.rend(); ++next) {
        path += '/';
        path += (*next)->name;
    }
    return path;
}

CLogDirectoryCursor::~CLogDirectoryCursor()
{
    Release();
}

// The way is emptied along with the descriptors, so that OnHeldWay matches nothing afterwards. Its
// raw pointers stay valid through m_held, which owns the chain of parents, so m_held goes last.
void CLogDirectoryCursor::Release()
{
    for (const int fd : m_open) close(fd);
    m_open.clear();
    m_way.clear();
    m_held.reset();
}

bool CLogDirectoryCursor::OnHeldWay(const CLogDirectory* directory) const
{
    return directory->depth < m_way.size() && m_way[directory->depth] == directory;
}

// Way and descriptors shrink together from the bottom: with depths 0 to 11 on the way and 3 to 11
// open, depth 5 leaves 3 to 5 open, while depth 1 leaves none.
void CLogDirectoryCursor::KeepDownTo(size_t depth)
{
    // The descriptors held are those of the lowest directories of the way.
    while (m_way.size() > depth + 1) {
        if (!m_open.empty()) {
            close(m_open.back());
            m_open.pop_back();
        }
        m_way.pop_back();
    }
}

void CLogDirectoryCursor::SetWay(const CLogDirectory* directory)
{
    m_way.resize(directory->depth + 1, nullptr);
    // Stops at the first ancestor already in its slot: a record's parent is fixed, so those above
    // it are in place too.
    for (const CLogDirectory* above = directory; above != nullptr && m_way[above->depth] != above;
         above = above->parent.get())
        m_way[above->depth] = above;
}

void CLogDirectoryCursor::Push(int fd)
{
    m_open.push_back(fd);
    // On a descent from depth 0, depth 9 brings a tenth descriptor, and the one for depth 0 is
    // closed.
    if (m_open.size() > kLevelsKept + 1) {
        close(m_open.front());
        m_open.pop_front();
    }
}

std::shared_ptr<const CLogDirectory> CLogDirectoryCursor::HoldAnchor(const std::shared_ptr<const CLogDirectory>& parent,
                                                                     const std::string& name, const std::string& path,
                                                                     int fd, std::string* problem)
{
    struct stat info;
    if (fstat(fd, &info) != 0) {
        *problem = ErrnoText(errno);
        close(fd);
        return nullptr;
    }
    const auto anchor = MakeLogDirectory(parent, name, path, info);
    // Descriptors may stay only when the parent is on the way; others would not lie above the
    // anchor, and m_open would no longer match the end of m_way.
    if (parent && OnHeldWay(parent.get()))
        KeepDownTo(parent->depth);
    else
        Release();
    SetWay(anchor.get());
    Push(fd);
    m_held = anchor;
    return anchor;
}

int CLogDirectoryCursor::ClimbTo(const CLogDirectory* directory)
{
    if (m_open.empty()) return -1;
    // With 12 directories on the way and 9 open this is 3: depth 5 only needs the lower ones
    // closed, depth 1 takes two steps up.
    const size_t highestOpen = m_way.size() - m_open.size();
    if (directory->depth >= highestOpen) {
        KeepDownTo(directory->depth);
        return m_open.back();
    }
    KeepDownTo(highestOpen);
    const int highest = m_open.back();
    // The loop below closes this descriptor itself, so m_open must not hold it too; after a
    // failure Reach releases the way.
    m_open.clear();
    // Up by "..", each step taken only when it leads to the directory
    // listed there; not out of an anchor, which was reached through a link
    // and not from where ".." leads.
    int fd = highest;
    for (const CLogDirectory* at = m_way.back(); at != directory; at = at->parent.get()) {
        KitEntry up;
        const bool opened = !at->IsAnchor() && ReadKitEntry(fd, "..", O_RDONLY | O_DIRECTORY, &up);
        close(fd);
        fd = up.Release();
        if (!opened || fd < 0 || !SameFile(up.st, at->parent->info)) {
            if (fd >= 0) close(fd);
            return -1;
        }
        m_way.pop_back();
    }
    m_open.push_back(fd);
    return fd;
}

int CLogDirectoryCursor::Reach(const std::shared_ptr<const CLogDirectory>& directory, std::string* problem)
{
    if (directory == m_held && !m_open.empty()) return m_open.back();
    // The directories below the nearest one on the way held, or else below
    // the anchor, down to this one: the lowest first.
    std::vector<const CLogDirectory*> below;
    const CLogDirectory* start = directory.get();
    while (!OnHeldWay(start) && !start->IsAnchor()) {
        below.push_back(start);
        start = start->parent.get();
    }
    // ClimbTo needs a directory on the way, since its loop ends only on meeting it. If it fails,
    // the descent is extended up to the anchor.
    if (!OnHeldWay(start) || ClimbTo(start) < 0) {
        while (!start->IsAnchor()) {
            below.push_back(start);
            start = start->parent.get();
        }
        Release();
        const int fd = OpenOwnDirectory(start->anchorPath, problem);
        if (fd < 0) return -1;
        struct stat info;
        if (fstat(fd, &info) != 0 || !SameFile(info, start->info)) {
            *problem = kNotTheSame;
            close(fd);
            return -1;
        }
        SetWay(start);
        Push(fd);
    }
    // Whatever was renamed on the way, each is that very directory or none.
    for (auto next = below.rbegin(); next != below.rend(); ++next) {
        KitEntry entry;
        const bool opened = ReadKitEntry(m_open.back(), (*next)->name, O_RDONLY | O_DIRECTORY, &entry);
        const int fd = entry.Release();
        if (!opened || fd < 0 || !SameFile(entry.st, (*next)->info)) {
            *problem = !opened ? ErrnoText(errno) : kNotTheSame;
            if (fd >= 0) close(fd);
            Release();
            return -1;
        }
        m_way.push_back(*next);
        Push(fd);
    }
    // Set only after the whole descent, so the shortcut at the top never returns a descriptor of a
    // directory only partly reached.
    m_held = directory;
    return m_open.back();
}
