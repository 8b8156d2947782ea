#pragma once

#include <string>

// Replaces the file at path by text so that a reader sees the old file or the
// new one, never a part: the text goes to a new file in the same directory
// (created exclusively with mode 0600, so a planted link is never followed),
// is flushed to disk and renamed over path. A link planted at path itself is
// replaced, its target untouched. False, with path unchanged and no temporary
// file left, when any step fails (errno tells why).
bool ReplaceFileAtomically(const std::string& path, const std::string& text);
