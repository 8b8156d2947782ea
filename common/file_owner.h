#pragma once

// An entry's owner and mode as the kit's lines name them.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// "владелец nobody, права 0666": the owner's name (UserName: its user id
// where it has no portable name) and the permission bits, for the lines
// that refuse a file; for a regular file with other hard links, how many
// names it has too ("владелец nobody, права 0666, жёстких ссылок: 2").
std::string OwnerAndMode(const struct stat& info);
