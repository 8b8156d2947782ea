/*
 * Joins letters drawn from CRandom between prefix and suffix; letters must not be negative, as it
 * is cast to the vector's size.
 */
#include "common/random_name.h"

#include <vector>

#include "common/linux/Random.h"

std::string RandomName(const std::string& prefix, int letters, const std::string& suffix)
{
    std::vector<unsigned char> drawn(static_cast<size_t>(letters));
    if (CRandom().GetLowercase(drawn.data(), letters) != 0) return "";
    return prefix + std::string(drawn.begin(), drawn.end()) + suffix;
}
