#pragma once

// What a settings file's reader says of a value it does not take as
// written: the known name nearest to a mistyped one, and whether a text is
// a whole decimal number.

#include <cstddef>
#include <string>
#include <vector>

// The number of single-character edits (insertions, deletions,
// substitutions) that turn a into b, letter case aside.
size_t NameDistance(const std::string& a, const std::string& b);

// The name of known fewest single-character edits away from name, letter
// case aside (the first of equals); empty when known is.
std::string NearestName(const std::string& name, const std::vector<std::string>& known);

// Whether text is an optional sign followed by decimal digits alone.
bool IsDecimalNumber(const std::string& text);
