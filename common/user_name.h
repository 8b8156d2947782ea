#pragma once

// The name the kit gives the user it runs as, where several users' files
// share one directory, and in the lines and commands it prints.

#include <sys/types.h>

#include <string>

// What the kit writes before a user id where it names a user by number: a
// user name never holds ':', which parts the fields of the password
// database, so no name reads as one of these.
constexpr const char kUserIdPrefix[] = "uid:";

// The name of user from the password database, when it is made of the
// portable file-name characters alone (letters, digits, '.', '_', '-'), as a
// site's user names are, and names that user alone; otherwise, or when the
// user has no entry, kUserIdPrefix and its user id in decimal ("uid:5000").
// So it names exactly one user id, can stand in a file name, and in a log
// setting, as it is.
std::string UserName(uid_t user);

// UserName of the effective user.
std::string EffectiveUserName();

// Whether text is a user named by number as UserName writes one
// (kUserIdPrefix, then decimal digits with no leading zero, below
// (uid_t)-1); *uid is then that user id.
bool ReadUserId(const std::string& text, uid_t* uid);
