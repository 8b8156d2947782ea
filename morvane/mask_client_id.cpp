/*
 * Overwrites parts of a card number or track with "*" while keeping its length, so a log line
 * still shows the layout.
 */
#include "mask_client_id.h"

#include <algorithm>

namespace loyalty {

namespace {

void Hide(std::string& text, long start)
{
    long count = 6;
    // With "=" at 3 the second range starts at -7: count falls to -1 and nothing is hidden there.
    if (start < 0) {
        count += start;
        start = 0;
    }
    const long size = static_cast<long>(text.size());
    if (count <= 0 || start >= size) return;
    std::fill(text.begin() + start, text.begin() + std::min(start + count, size), '*');
}

}  // namespace

std::string MaskClientID(std::string text)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        Hide(text, static_cast<long>(text.size()) - 10);
        return text;
    }
    const long p = static_cast<long>(equals);
    Hide(text, p + 5);
    Hide(text, p - 10);
    return text;
}

}  // namespace loyalty
