// The sqlite3 program run on a database file, as an operator would run it;
// rows changed past the store.
#pragma once

#include <string>

namespace test_support {

// What the sqlite3 program prints for command (SQL or a dot command) on
// file, with its errors, last newline cut.
std::string Cli(const std::string& file, const std::string& command);

// Runs sql on file as someone who changes rows behind the store's back: the
// rows it writes get a certificate that is not the row's own.
void ForgeRows(const std::string& file, const std::string& sql);

}  // namespace test_support
