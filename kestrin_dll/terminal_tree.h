// A terminal's tree (its directory, "base", "log" and whatever lies below)
// is its user's alone. Earlier kits made it open to every user (0777), so
// another user may have put entries of their own in it: those may hold that
// user's lines, and stay whole; the kit only never uses them.
#pragma once

#include <log4cplus/logger.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace loyalty {

// A terminal's own directory and those below it: only that user's kit (or
// root's, for root's terminal) writes there, and another user who could
// make an entry inside could plant a link or a file where the kit's lock,
// store or logs go.
constexpr mode_t kTerminalDirectoryMode = 0700;

// The directories the kit makes in a terminal's: its store's and its logs'.
constexpr const char* kTerminalDirectories[] = {"base", "log"};

// Empty when the kit takes the directory open on fd, at path, for one of
// its terminal's own (the terminal's directory at terminal, its "base" or
// "log"): its user's, or root's when root runs. Otherwise the line that
// refuses it (EntryLine): the directory, its owner and mode, and the
// terminal's one repair, unless the terminal is another register user's
// (then that user checks it). Read only: a refusal changes nothing.
std::string TerminalDirectoryRefusal(const std::string& terminal, const std::string& path, int fd);

// Empty when the directory open on fd, at path, on the way to the terminal's
// directory at terminal (the profile root, the partner's or the location's
// directory), lets no one but its owner rename what stands in it: its group
// and others cannot write it, or it is sticky. Otherwise the line that
// refuses it, with its owner and mode and the terminal's one repair, which
// closes it: whoever may write it could rename the terminal's directory
// aside, its rows with it, and put their own in its place. The profile root
// (profileRoot) open so is an older kit's layout: its line says to move the
// site (kOlderKitLayout) before the command.
std::string WayDirectoryRefusal(const std::string& terminal, const std::string& path, int fd, bool profileRoot);

// problem, the line for the directory at path the kit could not make or
// reach on its way to the terminal's directory at terminal, or to its "base"
// or "log", with the terminal's one repair (RepairAdviceFor) where it puts
// that right: the terminal's directory missing (only root makes one), or
// root's that the kit's user may not enter (named with its owner and mode);
// at "base" or "log", what is another user's or no directory. The terminal
// of another register user gets no command: it is that user's to check.
std::string TerminalPathLine(const std::string& terminal, const std::string& path, const std::string& problem);

// The directory open on fd, at path, when it is the effective user's and
// others may enter it, is closed to them (0700, its content kept), with an
// INF line naming it and its old mode.
void NarrowTerminalDirectory(int fd, const std::string& path, const log4cplus::Logger& logger);

// The repairs of the terminal's tree open on fd, at path (the terminal's
// directory), made once the profile lock is held, so that a kit refused the
// terminal changes nothing in it, and before logging is configured, which takes no directory others
// may write: every directory of the effective user's in it that others may
// enter is closed to them (0700, its content kept), with an INF line naming
// it and its old mode; what earlier kits set aside there is removed, within
// its bound. The kit's own directories (kTerminalDirectories) are opened by
// name and closed first, whatever and however many names stand beside
// them: only what the kit does not know is found by listing, within the
// start's bound, and what the listing did not reach is said in a WAR line.
// Another user's directory (or root's, when root does not run the kit)
// stays whole, with a WAR line naming it, its owner and mode and the
// terminal's one repair (RepairAdviceFor); nothing in it is looked at. A
// directory at a name the repair set it aside to (IsSetAsideForRoot) is
// named without a command and not looked at either.
// What stands at a store companion's name (IsStoreCompanionName) is left to
// the store, which sets aside what it did not write. The tree is looked at
// down to a bounded depth, deeper than the kit makes it.
void RepairTerminalTree(int fd, const std::string& path, const log4cplus::Logger& logger);

}  // namespace loyalty
