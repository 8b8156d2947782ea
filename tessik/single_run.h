// The single run: create the kit, report it, apply the tool's settings,
// initialise it, echo, finalise.
#pragma once

#include <string>

#include "qor_object.h"

// Runs the whole single run, printing its lines on standard output. A
// std::exception on the way is printed on a line of its own and ends it.
void SingleRun(IQorObject::InterfaceType type);

// A text of digits and dots with more than three pieces as
// "%d.%d.%d.%04d-%04d" (the fourth piece split at 10000); any other text as
// it is.
std::string FormatVersion(const std::string& text);

// The tool's configuration file of user: "<sysconf>/qor/tessik.<user>.xml";
// with no user, the shared one, "<sysconf>/qor/tessik.xml".
std::string ConfigurationPath(const std::string& user = "");

// Applies the attributes of QOR/Init of the configuration file to qor, with
// a warning line for each one missing. The file is the one of the user the
// tool runs as (EffectiveUserName) when there is one, else the shared one:
// several register users of one machine each check their own terminal, with
// the key's password in a file only they may read. -1 when the file does not
// load as XML, with a line naming each file looked at (the user's own first)
// and why it did not load (the system's text, or the parser's), else 0.
// *read (when given) is the file read, or the last one looked at.
int ApplyConfiguration(IQorObject& qor, std::string* read = nullptr);
