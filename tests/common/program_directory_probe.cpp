// A program that leaves its starting directory and then asks for its own
// directory, the way a host program does.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/dynamic_library.h"

int main()
{
    if (chdir("/") != 0) return 2;
    const std::string directory = GetModuleDirectory(nullptr, nullptr);
    std::fputs(directory.c_str(), stdout);
    return 0;
}
