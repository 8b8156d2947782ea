#include "kestrin_directory.h"

#include "common/dynamic_library.h"

namespace {

// Filled by the library's static initialisation: the file is known then,
// and nothing later can make the lookup fail.
const std::string kDirectory = GetModuleDirectory(nullptr, nullptr);

}  // namespace

const std::string& GetKestrinDirectory()
{
    return kDirectory;
}
