// A module that asks for its own directory, the way the framework does.
#include <string>

#include "common/dynamic_library.h"

extern "C" __attribute__((visibility("default"))) const char* ProbeModuleDirectory()
{
    static const std::string directory = GetModuleDirectory(nullptr, nullptr);
    return directory.c_str();
}
