// The installation's directories, set when the kit is configured
// (QOR_SYSCONFDIR and QOR_LOCALSTATEDIR of the build). Their values live in
// one generated file, qor_paths.cpp, so that no other compile carries them:
// a compile cache then serves a tree configured for other directories alike.
#pragma once

// Replaces "/etc" in every settings path the system reads or writes.
extern const char QOR_SYSCONFDIR[];
// Replaces "/var" as the default of the VAR key of the profile's .conf file.
extern const char QOR_LOCALSTATEDIR[];
// The installed repair program every refusal of a terminal's entries names.
extern const char QOR_REPAIR_PROGRAM[];
