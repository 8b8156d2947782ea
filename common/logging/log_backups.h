#pragma once

// The numbered backups of log4cplus's rolling appenders (File.1, File.2 and
// on; File.<date>.1 and on for the daily one), kept by renames that never
// replace anything.

#include <string>

class CWalkedLogDirectory;

// Moves the file at name in directory (when there: base, or the file made
// in its place) to base.1, and base's older copies of the kit's one number
// on, the oldest (at maxIndex, at least 1) gone. Another user's entry at a
// backup's name stays where it is and ends the row there: what comes to its
// name goes beside it, and the kit's own file beside it is the oldest then.
// Every move is a rename: a process that still writes a file writes on into
// it. *moved is where name went. False, with *problem saying why, when
// anything cannot move.
bool MoveToBackup(const CWalkedLogDirectory& directory, const std::string& base, const std::string& name, int maxIndex,
                  std::string* moved, std::string* problem);
