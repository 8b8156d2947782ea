// Where the repair set aside what other users had in a terminal: a
// directory of root's alone beside it, "<terminal>.older-<date and
// time>[-<letters>]", each entry at the path it had in the terminal.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// The directory of root's beside terminal (its path, no trailing slash)
// that a repair set other users' entries aside in; "" where none.
inline std::string RootsAsideOf(const std::string& terminal)
{
    const std::filesystem::path path(terminal);
    const std::string prefix = path.filename().string() + ".older-";
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().compare(0, prefix.size(), prefix) == 0) return entry.path();
    return "";
}

}  // namespace test_support
