#pragma once

#include <sys/types.h>

#include <string>

// The tests' way to write a settings file the kit reads while it runs:
// replaces the settings file at path by text so that a reader sees the old
// file or the new one, never a part: through the door (ReplaceKitFile), a
// new file of mode mode, made exclusively in the same directory, flushed to
// disk and put in place of what stands at path. A link planted at path
// itself is replaced, its target untouched. False, with path unchanged and
// no temporary file left, when any step fails (errno tells why).
// Log settings every user's kit reads are written 0644, as the install puts
// them.
bool ReplaceFileAtomically(const std::string& path, const std::string& text, mode_t mode = 0600);
