/*
 * Hands the write to the kit's own file replacement and turns its returned error number into errno
 * and false.
 */
#include "SettingsFile.h"

#include <cerrno>

#include "common/kit_entry.h"

bool ReplaceFileAtomically(const std::string& path, const std::string& text, mode_t mode)
{
    std::string problem;
    const int error = ReplaceKitFileAt(path, EntryName::Settings, text, mode, nullptr, nullptr, &problem);
    if (error != 0) errno = error;
    return error == 0;
}
