// Whether a command root runs on a path acts on what the kit named there.
// A command pasted into root's shell looks the path up by name, following
// every link: through a directory a user may change, that user decides
// what it reaches, as a link swapped in after the line was printed takes a
// chmod to a directory of root's.
#pragma once

#include <string>

// Whether no user but root can change what the absolute path names: every
// directory from "/" to the one holding it is root's; one that others may
// write is sticky, and what stands in it on the way (the next directory,
// or the entry itself) root's, so no one else may rename it. Walked a
// component at a time by descriptor, no link followed: a link on the way,
// "..", or a component that cannot be looked at gives false.
bool IsOnRootsWay(const std::string& path);
