#pragma once

// The name the kit gives the user it runs as, where several users' files
// share one directory.

#include <sys/types.h>

#include <string>

// The name of user from the password database, when it is made of the
// portable file-name characters alone (letters, digits, '.', '_', '-'), as a
// site's user names are; otherwise, or when the user has no entry, its user
// id in decimal. So it can stand in a file name, and in a log setting, as it
// is.
std::string UserName(uid_t user);

// UserName of the effective user.
std::string EffectiveUserName();
