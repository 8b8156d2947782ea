#pragma once
// Filling of configuration placeholders: "{name}" and "{name:default}".
#include <functional>
#include <string>

namespace ulmarsh {

// Looks a variable up: (name, default) -> its value, or default when unset.
using VariableLookup = std::function<std::string(const std::string& name, const std::string& def)>;

// Replaces every placeholder of text, left to right, by lookup(name, default)
// (an absent default is the empty text). A replacement is never scanned
// again. Scanning stops, leaving the rest unchanged, at a '{' without a
// closing '}'. Text outside placeholders, a lone '}' included, is kept.
std::string SubstitutePlaceholders(const std::string& text, const VariableLookup& lookup);

}  // namespace ulmarsh
