#pragma once

// Directory search: a cursor over the entries of one directory that match one
// name pattern, and a search description that collects the matching names of
// a whole search, optionally through subdirectories.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "date_time.h"

// The most names a search reads in one directory (FindFirst): past them a
// WAR line says the rest are not looked at.
const size_t kNamesFound = 16384;

// A cursor over one directory and one pattern; made by FindFirst, moved by
// FindNext, ended by FindClose (never deleted directly).
class IFindStatus
{
public:
    // True once the directory has no more matching entries.
    virtual bool IsEnd() = 0;
    // True when the current entry is a directory (links followed); false when
    // it cannot be examined, for example because it has vanished.
    virtual bool IsDirectory() = 0;
    // True for the directories "." and "..".
    virtual bool IsDots() = 0;
    // The current entry's name, valid until the next FindNext.
    virtual const char* GetName() = 0;
    // The current entry's modification time (local, milliseconds 0); when the
    // entry cannot be examined, the time read last (all zeros at first).
    virtual const ulmarsh::CDateTime* GetModifyTime() = 0;

protected:
    ~IFindStatus() {}
};

// path: a directory and an fnmatch pattern (no flags) joined by '/'. Opens the
// directory and stands on the first matching entry. Throws std::runtime_error
// "Error on open directory" when the directory cannot be opened, or
// "error on readdir " when reading it fails. The caller ends the cursor with
// FindClose.
IFindStatus* FindFirst(const char* path);
// Moves to the next matching entry, or sets the end. (The directory is read
// whole by FindFirst.)
void FindNext(IFindStatus* status);
// Closes the directory and frees the cursor; nothing for NULL.
void FindClose(IFindStatus* status);

// directory + "/" + name with exactly one '/' at the seam; "" (a failure)
// when the result would be longer than 4095 bytes.
std::string JoinPath(const std::string& directory, const std::string& name);
// Turns every name of names into JoinPath(prefix, name). False at the first
// name that cannot be joined (names before it are already changed).
bool PrefixPaths(const std::string& prefix, std::vector<std::string>& names);

// One search: which directory, which name patterns, which kinds of entry and
// how old. Names found are relative to the directory.
class CFileFinder
{
public:
    // No bound on modification times.
    static constexpr std::int64_t kAnyTime = std::numeric_limits<std::int64_t>::max();

    // Decides on one entry the other rules let through.
    typedef std::function<bool(IFindStatus*)> Filter;

    CFileFinder();

    // held, when not -1, is a descriptor of directory the caller holds: the
    // search looks in that very directory rather than at its path again
    // (subdirectories are still reached by path).
    void SetDirectory(const std::string& directory, int held = -1)
    {
        m_directory = directory;
        m_held = held;
    }
    // The first mask replaces the default "*.*"; later ones are added.
    void AddMask(const std::string& mask);
    // Back to the single mask "*.*".
    void ResetMasks();
    // Entries that are not directories (default true).
    void SetFindFiles(bool on) { m_findFiles = on; }
    // Directories (default true).
    void SetFindDirectories(bool on) { m_findDirectories = on; }
    // "." and ".."; only with directories found as well (default false).
    void SetFindDots(bool on) { m_findDots = on; }
    // Subdirectories whose names contain a dot, at any depth (default false).
    void SetRecursive(bool on) { m_recursive = on; }
    // Only entries modified more than seconds ago, by the clock read once
    // when Find begins; 0 or less: any age.
    void SetMinAge(int seconds) { m_minAgeMs = static_cast<int64_t>(seconds) * 1000; }
    // Only entries last modified before seconds after the epoch, in whole
    // seconds: a time the caller read once, so that the entries of a search
    // and what the caller judges beside them are judged against the same one.
    void SetModifiedBefore(std::int64_t seconds) { m_modifiedBefore = seconds; }
    void SetFilter(const Filter& filter) { m_filter = filter; }

    // Appends the names found to out, sorted in byte order without
    // duplicates. Returns 0, or -1 when a directory cannot be listed or a
    // path gets too long; then errorText, when given, receives the reason and
    // out keeps what was found before.
    int Find(std::vector<std::string>& out, std::string* errorText = nullptr) const;

private:
    // The one bound of a search's modification times, both rules taken.
    std::int64_t SearchBound() const;
    int FindInDirectory(const std::string& directory, int held, const std::string& mask, std::int64_t before,
                        std::vector<std::string>& out, std::string* errorText) const;
    bool Accepts(IFindStatus* status) const;

    std::string m_directory;
    int m_held = -1;
    bool m_findFiles;
    bool m_findDirectories;
    bool m_findDots;
    bool m_recursive;
    int64_t m_minAgeMs;
    std::int64_t m_modifiedBefore = kAnyTime;
    std::vector<std::string> m_masks;
    Filter m_filter;
};
