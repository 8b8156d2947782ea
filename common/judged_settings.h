// A settings file a kit reads: whoever wrote it steers what every start of
// the kit does, so it is opened through the door and judged (its owner and
// mode) before a byte of it is read, and read from that very descriptor.
#pragma once

#include <string>

#include "common/foreign_entry.h"
#include "common/kit_entry.h"

// What OpenJudgedSettings found.
enum class SettingsFound
{
    Opened,   // entry->fd is open on the inode judged
    Missing,  // nothing is at the path (or on the way to it)
    Refused,  // the door refuses it: *line says why, with the command that puts it right
    Unopened  // it could not be opened: *line says why, errno the system's reason (EISDIR, EINVAL
              // for what is no regular file)
};

// Opens the settings file at path, a name of kind (EntryName::SharedSettings,
// UserSettings or CaFile), through the door: its directory walked from "/",
// a link at its end followed as the walk follows one, and what it leads to
// judged. Refused with the door's line (the file as it is, its owner and
// mode, what its owner must be, and the command); Unopened, when it could
// not be opened, with "<kind> <path> не открыт (<why>)".
SettingsFound OpenJudgedSettings(const std::string& path, EntryName kind, KitEntry* entry, std::string* line);

// The most a settings file may hold: no site's comes near it.
constexpr size_t kJudgedSettingsLimit = 1 << 20;

// All the file open on fd holds, from its start: false when it cannot be
// read or holds more than kJudgedSettingsLimit bytes.
bool ReadJudgedSettings(int fd, std::string* text);

// The text of the settings file at path, a name of kind, as
// OpenJudgedSettings judges it and ReadJudgedSettings reads it: Missing
// leaves *text empty; Refused and Unopened give *line (one larger than the
// limit, or that cannot be read, is Unopened with its reason).
SettingsFound ReadSettingsText(const std::string& path, EntryName kind, std::string* text, std::string* line);
