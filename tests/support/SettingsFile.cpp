#include "SettingsFile.h"

#include <cerrno>

#include "common/kit_entry.h"

bool ReplaceFileAtomically(const std::string& path, const std::string& text)
{
    std::string problem;
    const int error = ReplaceKitFileAt(path, EntryName::Settings, text, 0600, nullptr, nullptr, &problem);
    if (error != 0) errno = error;
    return error == 0;
}
