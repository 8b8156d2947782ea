// The sqlite3 program run on a database file, as an operator would run it.
#pragma once

#include <string>

namespace test_support {

// What the sqlite3 program prints for command (SQL or a dot command) on
// file, with its errors, last newline cut.
std::string Cli(const std::string& file, const std::string& command);

}  // namespace test_support
