// File names as they may go into a console or a log line. A local user
// names entries in their own tree as they like, any bytes but "/" and NUL: a
// name holding an escape sequence would otherwise set a terminal's title,
// clear its screen or forge a line where an administrator reads it, and a
// terminal reading UTF-8 takes the two-byte C1 controls (a CSI as
// "\xc2\x9b") as escapes too, as some take the lone bytes; and a
// bidirectional override or a zero-width character makes a line look
// unlike its bytes.
#pragma once

#include <string>

// name as one line that says exactly which bytes it holds: every control
// byte (below 0x20, and 0x7f) written as an escape ("\n", "\t", "\x1b"),
// every C1 control (U+0080 to U+009F) as the escapes of its two bytes
// ("\xc2\x9b"), every character that changes how a line looks without a
// glyph of its own as the escapes of its bytes (a bidirectional mark,
// embedding, override or isolate, U+202E as "\xe2\x80\xae"; a zero-width
// or invisible format character, U+200B, U+2060, U+FEFF; the line and
// paragraph separators U+2028 and U+2029), every byte that is not part of a
// well-formed UTF-8 sequence (a lone continuation byte, a truncated
// sequence, an overlong form, a surrogate, past U+10FFFF) as "\xNN", the
// colon after a word a line puts before its command ("run", any case;
// "выполните") as "\x3a", so that a name never shows a command's lead,
// and every backslash doubled. Other characters, UTF-8 letters included, stay
// as they are. The one function through which every name the kit prints or
// logs goes.
std::string PrintableName(const std::string& name);

// What a program another user runs printed, as it may reach root's console:
// as PrintableName writes it, but with its newlines, tabs and backslashes
// as they are, so that its lines stay lines and a command it printed for
// root pastes as it was written: only bytes no one reads as text change.
// Cut between two characters, text gives the same as whole.
std::string PrintableText(const std::string& text);

// A line whose names are written already (PrintableName, or as words of a
// command, RepairWord), as it may go into a console: as PrintableName
// writes it, but with its backslashes as they are, so that a word's escapes
// stay the word's and it pastes as it was made; a byte a name brought in
// unwritten still cannot break the line or drive the console.
std::string PrintableLine(const std::string& line);

// The bytes name stood for before PrintableName wrote it: "\\", "\n",
// "\r", "\t" and "\xNN" (either letter case) read back, every other byte
// kept. False, with *bytes left as far as it was read, when a backslash
// starts none of them: such a text is not one PrintableName wrote. The one
// reader of the escapes, for a program that takes a printed name back as an
// argument (the repair).
bool DecodePrintableName(const std::string& name, std::string* bytes);
