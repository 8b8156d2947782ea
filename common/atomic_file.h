#pragma once

#include <functional>
#include <string>

// Replaces the file at path by text so that a reader sees the old file or the
// new one, never a part: the text goes to a new file in the same directory
// (created exclusively with mode 0600, so a planted link is never followed),
// is flushed to disk and renamed over path. A link planted at path itself is
// replaced, its target untouched. False, with path unchanged and no temporary
// file left, when any step fails (errno tells why).
bool ReplaceFileAtomically(const std::string& path, const std::string& text);

// As ReplaceFileAtomically, with prepare(fd) run on the new file before the
// text goes in (to give it an owner and mode; false, errno set, stops the
// replacement): 0, or the error of the step that failed, *madeNone telling
// whether it was the making of the new file.
int ReplaceFile(const std::string& path, const std::string& text, const std::function<bool(int fd)>& prepare,
                bool* madeNone);
