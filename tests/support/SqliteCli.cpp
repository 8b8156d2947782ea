#include "SqliteCli.h"

#include <cstdio>

namespace test_support {

std::string Cli(const std::string& file, const std::string& command) {
    const std::string line = "sqlite3 '" + file + "' \"" + command + "\" 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    if (pipe != nullptr) pclose(pipe);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace test_support
