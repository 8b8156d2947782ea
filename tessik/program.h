// The tool's entry.
#pragma once

// Prints the banner and the usage line, reads the options, then runs the log
// collection or the single run and the tests asked for. Whatever fails is
// printed; the result is always 0.
int RunTessik(int argc, const char* const* argv);
