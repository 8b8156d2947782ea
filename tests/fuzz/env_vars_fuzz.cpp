// Fuzz target of the profile's env_vars.xml reader. The input is the file
// found in the profile and the host's default text, separated by a NUL byte;
// without one, the input is the default and the profile has no file yet. The
// file is prepared (created, or merged when the versions differ) and read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FuzzKit.h"
#include "env_vars_file.h"

namespace {

// A profile of its own under the settings directory, so that the file's
// replacement runs as in a host.
const char* const kProfile = "fuzz-env-vars";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    const ulmarsh::CEnvVarsFile file(kProfile);
    std::filesystem::create_directories(std::filesystem::path(file.GetPath()).parent_path());
    std::remove(file.GetPath().c_str());

    const std::string input = fuzz::Text(data, size);
    const size_t split = input.find('\0');
    std::string defaultText = input;
    if (split != std::string::npos) {
        std::ofstream(file.GetPath(), std::ios::binary) << input.substr(0, split);
        defaultText = input.substr(split + 1);
    }
    if (!file.Prepare(defaultText.c_str())) return 0;
    ulmarsh::CEnvVarsFile::Variables variables;
    file.ReadVariables(variables);
    return 0;
}
