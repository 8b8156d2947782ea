// SQLite's unix file layer stats its files through its own table of system
// calls. Debian's 32-bit x86 SQLite calls them with a 32-bit time_t, and the
// C library's stat then fails with EOVERFLOW on a file dated past
// 2038-01-19: the store could not be opened. These calls read with 64-bit
// times and clamp them into the library's structure (SQLite reads no file
// time).
#pragma once

namespace sorbel {

// Puts the 64-bit-time stat, fstat and lstat into SQLite's unix table, once
// per process, until this module is unloaded; nothing where time_t is 64
// bits in the library too (x86-64).
void UseStatCallsWith64BitTimes();

}  // namespace sorbel
