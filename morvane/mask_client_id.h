#pragma once

#include <string>

namespace loyalty {

// A card number or track hidden for logs: without "=", the 6 characters that
// start 10 before the end become "*"; with the first "=" at p, the 6 at p + 5
// and then the 6 at p - 10. A range reaching before the text is cut to its
// part inside it; "ABCDEFGHIJKLMNOP" gives "ABCDEF******MNOP", "ABCDEFGH"
// gives "****EFGH", "ABCD" stays.
std::string MaskClientID(std::string text);

}  // namespace loyalty
