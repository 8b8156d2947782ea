#pragma once

// An entry's owner and mode as the kit's lines name them.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// "владелец nobody, права 0666": the owner's name (UserName: its user id
// where it has no portable name) and the permission bits, for the lines
// that refuse a file.
std::string OwnerAndMode(const struct stat& info);
