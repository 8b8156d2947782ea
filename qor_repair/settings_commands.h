// The commands the settings' refusals give root, each word as the kit writes
// it (ShellWord), and the words that say what each does.
#pragma once

#include <sys/stat.h>

#include <string>

#include "settings_files.h"

namespace qor_repair {

// text as one word of a command root pastes (ln, chmod, find), read the same
// by dash and bash and printed as it stands: the kit's ShellWord. A name
// ending in a newline, which command substitution would drop, has none:
// Refused, saying to rename it.
std::string CommandWord(const std::string& text);

// What a refusal says of a file with other hard links (st) that keep what
// it holds, as nothing is changed through them, and the command by which
// root finds them.
struct OtherNamesAdvice
{
    std::string said;
    std::string command;
};
OtherNamesAdvice OtherNames(const std::string& path, const struct stat& st);

// What root runs to set the entry at name aside whole: a link at a free
// name (ln never replaces one), then its name removed.
std::string SetAsideCommand(const SettingsDirectory& settings, const std::string& name);

// What CloseCommand's command does, as a line says it before it.
std::string CloseWords(const struct stat& st);

// What root runs to close a settings file (st) to group and others: chmod,
// or for one with other hard links, setting it aside whole (then root
// writes tessik's settings anew).
std::string CloseCommand(const SettingsDirectory& settings, const std::string& name, const struct stat& st);

}  // namespace qor_repair
