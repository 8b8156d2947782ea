// The repair's command line:
//   qor-repair [--settings SETTINGS_DIR] [--hand-over] PROFILE_ROOT TARGET...
//   qor-repair --read STORE (every row of a store set aside: aside_reading.h)
//   TARGET: USER=PARTNER/LOCATION/TERMINAL (that terminal and PROFILE_ROOT/log/USER),
//   or USER (PROFILE_ROOT/log/USER, no terminal); every run also makes
//   PROFILE_ROOT root's, 0755, each partner's and location's directory in it
//   root's, closed to others' writes (0755 on a terminal's way), and moves
//   an older shared log; --hand-over gives a terminal that is another
//   user's to the user named for it (repair_targets.h)
//   qor-repair --as USER PROGRAM [ARGUMENT]... (user_program.h)
// Each argument may hold the escapes the kit prints names with (\\, \n, \r,
// \t, \xNN), read back into the bytes they stand for (DecodePrintableName);
// one standing for a NUL byte is refused. USER is a user's name, or "uid:"
// and its user id, as the kit prints one (UserName), whether or not the
// password database has it (FindUser); the run names each user, and its log
// directory, as the kit does.
#pragma once

#include <string>
#include <vector>

#include "repair_targets.h"

namespace qor_repair {

extern const char kUsage[];

// The run that repairs one terminal alone, as a refusal prints it: program
// for the profile root and target ("USER=PARTNER/LOCATION/TERMINAL", the
// user named as the kit names it), each a word dash and bash read alike.
std::string TerminalCommand(const std::string& program, const std::string& root, const std::string& target);

// What arguments ask of the run, program being this program's path as the
// commands it prints name it. false with *wrong empty when the usage is to
// be printed; false with *wrong saying which argument is wrong and why.
// targets->stamp is left empty.
bool ReadArguments(const std::string& program, const std::vector<std::string>& arguments, RepairTargets* targets,
                   std::string* wrong);

}  // namespace qor_repair
