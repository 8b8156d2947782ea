#pragma once

#include <sys/stat.h>

#include <string>

// Removes the directory called name in the directory open on parent, with
// all it holds, never following a link: each directory below is opened on
// its parent's descriptor, made the effective user's and closed to everyone
// else first where the kit may (as root, or its own), so that its former
// owner can put nothing more in it, and emptied by descriptor. Only the
// directory entry describes (lstat's) is removed; a tree deeper than 64
// levels stays. True when it is gone; false, with *problem saying why, when
// it or something in it stays.
bool RemoveDirectoryTree(int parent, const std::string& name, const struct stat& entry, std::string* problem);
