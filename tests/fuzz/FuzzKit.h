// What the fuzz targets share: the log opened to every level into a sink that
// drops it (so that every logged form is built, and nothing piles up), and
// the real framework booted once with the loyalty module loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/FrameworkHost.h"

namespace fuzz {

// Opens the root logger to every level into a null appender; once.
void QuietLog();

// The framework library booted with the loyalty module's test configuration,
// for the process's whole life (never shut down: later inputs reuse it).
test_support::CFrameworkHost& Kit();

// The input as a NUL-terminated text.
inline std::string Text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
