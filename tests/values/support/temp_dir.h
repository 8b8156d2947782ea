// Temporary directories (the common tests' CTempDir) and file contents.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "../../common/TempDir.h"

namespace values_test {

using CTempDir = ::CTempDir;

// The whole content of a file, or "<missing>" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace values_test
