/*
 * Fills a copy of the text in place, one placeholder per pass, searching from p each time.
 */
#include "placeholders.h"

namespace ulmarsh {

std::string SubstitutePlaceholders(const std::string& text, const VariableLookup& lookup)
{
    std::string value = text;
    std::string::size_type p = 0;
    for (;;) {
        const std::string::size_type open = value.find('{', p);
        if (open == std::string::npos) break;
        const std::string::size_type stop = value.find_first_of(":}", open + 1);
        if (stop == std::string::npos) break;
        const std::string name = value.substr(open + 1, stop - open - 1);
        std::string def;
        std::string::size_type close = stop;
        if (value[stop] == ':') {
            // The first '}' ends the default, so placeholders do not nest: "{a:{b}}" has default
            // "{b" and leaves a '}' behind.
            close = value.find('}', stop + 1);
            if (close == std::string::npos) break;
            def = value.substr(stop + 1, close - stop - 1);
        }
        const std::string replacement = lookup(name, def);
        value.replace(open, close - open + 1, replacement);
        // Without this step a value holding its own placeholder would be replaced forever.
        p = open + replacement.size();
    }
    return value;
}

}  // namespace ulmarsh
