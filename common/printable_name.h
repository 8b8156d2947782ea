// File names as they may go into a console or a log line. A local user
// names entries in their own tree as they like, control bytes included: a
// name holding an escape sequence would otherwise set a terminal's title,
// clear its screen or forge a line where an administrator reads it.
#pragma once

#include <string>

// name with every control byte (below 0x20, and 0x7f) written as an escape
// ("\n", "\t", "\x1b") and every backslash doubled, so that the text stays
// one line and says exactly which name it was. Other bytes, UTF-8 letters
// included, stay as they are.
std::string PrintableName(const std::string& name);
