// The texts of the system's libraries come in the character set of the
// calling thread's locale, which the host (or the tool) chose; the kit's own
// texts are UTF-8. Each system text is converted where the kit takes it, by
// the helper for its source (the loader's: GetDlErrorText), so that no line
// of the kit is guessed at.
#pragma once

#include <string>

// text, made by a system library in the calling thread's locale, in UTF-8. In
// a UTF-8 or the "C" locale, or when the locale's character set does not read
// it, it stays as it is.
std::string LocaleTextToUtf8(const std::string& text);

// The C library's text of an error number (errno), in UTF-8.
std::string ErrnoText(int error);

// getaddrinfo's text of its result code, in UTF-8.
std::string GaiErrorText(int code);
