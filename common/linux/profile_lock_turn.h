// The turn the kit's processes take at a profile's lock file.
//
// Replacing a lock file that no kit holds (another user's process, or an
// open file description) takes two steps, the look at the holder and the
// removal, and a kit that locks the old file between them (its holder
// having let go) would hold the terminal together with this process, which
// then locks a file made anew. So every lock, and every replacement, is
// taken in turn, under a lock no other user can take or hold: one on the
// file "turn" in the directory "this_profile_locked.d" beside the lock
// file, which only the kit's user ever reached (see profile_lock_turn.cpp),
// never removed, so that its name always leads to the one file all the
// kit's processes lock; not the terminal's directory nor the lock file,
// which another user may hold open from before the tree was closed to
// them. The turn is taken without waiting, as the lock itself is.
#pragma once

#include <string>

namespace profile_lock {

// Takes this process's turn at the lock file (path) of the directory open
// on parent, named directory (ending in '/'): a descriptor of the turn
// file, locked, or -1 (logged) when another process of the kit's has it,
// naming that process, or when it cannot be had. Closing the descriptor
// ends the turn.
int TakeTurn(int parent, const std::string& directory, const std::string& path);

}  // namespace profile_lock
