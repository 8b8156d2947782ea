#pragma once

// The one way the kit makes a name no one can take in advance: a name in a
// shared directory that another user could otherwise make first.

#include <string>

// prefix, letters random letters 'a' to 'z', then suffix; empty when the
// generator fails.
std::string RandomName(const std::string& prefix, int letters, const std::string& suffix);
