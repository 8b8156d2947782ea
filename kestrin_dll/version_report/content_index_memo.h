#pragma once

// The running CRC after each module file, remembered for the process: every
// kit start makes more than one CVersionTool, and each would otherwise read
// every module again.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// How many files are remembered; the oldest goes first.
constexpr size_t kContentIndexMemoSize = 16;

// The running CRC after the file that fstat described, when it was
// remembered for this file as it is now and the same running CRC before it.
bool FindContentIndex(const struct stat& file, uint32_t before, uint32_t* after);

// Remembers after for the file, unless it changed within a few seconds
// before now, a clock reading taken before it was read (see the .cpp).
void RememberContentIndex(const struct stat& file, const timespec& now, uint32_t before, uint32_t after);
