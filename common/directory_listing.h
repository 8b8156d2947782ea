#pragma once

// The one way the kit reads a directory's names. A directory shared with
// other users holds as many names as they care to make, so every listing
// has a bound: a time and a number of names, whichever comes first.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct ListedEntry
{
    std::string name;
    bool directory;  // as the listing says; false when it does not say
};

struct ListingBound
{
    std::chrono::steady_clock::time_point until;
    size_t names;  // read at most this many
};

enum class Listing
{
    Whole,  // every name is in the list
    Cut,    // the bound came first: the list holds what was read by then
    Failed  // the directory could not be read
};

// Reads the names of the directory open on fd ("." and ".." left out) into
// *entries, from its start, within bound. Failed sets *problem to the
// system's text of why.
Listing ListDirectory(int fd, const ListingBound& bound, std::vector<ListedEntry>* entries, std::string* problem);

// How many names this process's listings have read, "." and ".." and the
// one that finds the bound reached among them: what the directories other
// users fill have cost it.
unsigned long NamesListed();
