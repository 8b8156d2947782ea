/*
 * Measures how far apart two names are, picks the closest from a list, and tests a text for a
 * signed decimal number. NearestName runs NameDistance on each candidate, and no state is kept
 * between calls.
 */
#include "common/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <numeric>

size_t NameDistance(const std::string& a, const std::string& b)
{
    const auto same = [](char x, char y) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // may be.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    // One row of the edit table is enough: row[j] is the cost of turning the part of a read so far
    // into b's first j characters. "prot" against "port" gives 2, as a swap counts as two
    // substitutions.
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, as the next column needs it as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string NearestName(const std::string& name, const std::vector<std::string>& known)
{
    std::string nearest;
    size_t best = 0;
    for (const std::string& candidate : known) {
        const size_t distance = NameDistance(name, candidate);
        if (nearest.empty() || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}

bool IsDecimalNumber(const std::string& text)
{
    const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // The size test refuses an empty text and a lone sign: "-" has size 1 and digits is 1.
    return text.size() > digits && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
}
