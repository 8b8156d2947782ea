#pragma once

// A log directory reached by the kit's walk and held by its descriptor.
// Every file the kit's appenders open, rename or remove there is named
// relative to that descriptor, never again from "/": a directory above it
// that another user exchanges after the walk changes nothing.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "common/remove_tree.h"

class CWalkedLogDirectory
{
public:
    CWalkedLogDirectory() = default;
    ~CWalkedLogDirectory();
    CWalkedLogDirectory(const CWalkedLogDirectory&) = delete;
    CWalkedLogDirectory& operator=(const CWalkedLogDirectory&) = delete;

    // Walks to path (each missing directory made with madeMode, or 0700
    // inside a directory that only its owner may enter) and holds it
    // when it is sticky, so that no other user can replace a file of the
    // kit's there, or writable by no one but its owner (the effective user
    // or root). False, with *problem saying why, otherwise.
    bool Open(const std::string& path, mode_t madeMode, std::string* problem);
    bool IsOpen() const { return m_fd >= 0; }
    // name's path, for the lines that name it.
    std::string PathOf(const std::string& name) const;

    // Opens name for appending, write-only: a missing file is made empty,
    // the kit user's alone (0600); an existing one must be a regular file
    // with one link of the effective user or root, and one that group or
    // others may read or write is first copied into a new file of the kit
    // user's alone that takes its name, so that a descriptor another user
    // opened before reads nothing the kit writes (a WAR line names it and
    // its old mode). truncate empties it once it is taken. -1, with
    // *problem saying why, otherwise. What removals set aside here (Remove;
    // after Open, what an earlier run left) is removed first, in the time
    // left of their bound.
    int OpenFile(const std::string& name, bool truncate, std::string* problem) const;

    // Opens name for reading when it is the kit's own file (IsOwnFile); -1,
    // with *problem saying why, otherwise.
    int OpenToRead(const std::string& name, std::string* problem) const;

    // Whether name is the kit's own file: a regular one with one link of the
    // effective user or root.
    bool IsOwnFile(const std::string& name) const;
    // Whether anything is at name.
    bool Exists(const std::string& name) const;
    // Describes the entry at name itself (lstat's); false when none is there.
    bool Describe(const std::string& name, struct stat* info) const;

    // Removes the entry at name, another user's too, and a directory with
    // all it holds (by descriptor, following no link), as far as the kit may:
    // as root, or in the kit user's own directory. True when nothing is
    // there any more; otherwise false, with *problem saying why. What is
    // left of a directory once its removal has taken its time (the
    // removals between two openings of a file share about a second) is
    // renamed aside, with a WAR line, and removed as the next file is
    // opened (OpenFile).
    bool Remove(const std::string& name, std::string* problem) const;

    // Renames from to to. An entry at to that is not the kit's own file is
    // removed first (Remove); the kit's own file there stays, and the rename
    // fails. False, with *problem saying why, when the rename fails.
    bool Rename(const std::string& from, const std::string& to, std::string* problem) const;

private:
    RemovalDeadline RemovalsUntil() const;
    // Goes on removing what removals set aside here, in a start's or a
    // rollover's time.
    void FinishRemovals() const;

    int m_fd = -1;
    std::string m_path;  // ending in '/'
    // Set aside here and not yet removed (by an earlier run, too).
    mutable bool m_asidesLeft = false;
    mutable RemovalDeadline m_removalsUntil{};  // unset until the first removal since a file was opened
};
