// Hiding card data in the XML form a request writes for the client's log.
#pragma once

#include <string>

namespace loyalty {

// clientId of clientIdType as a log may show it. Card numbers (type 5) and
// second tracks (type 2) are hidden by MaskClientID and lose, besides,
// everything after the track's "=" (its discretionary data); first and third
// tracks (types 1, 3) and card data (type 7) keep only their last four
// characters. Other types, which carry no card number, come back unchanged.
std::string MaskCardData(const std::string& clientId, int clientIdType);

}  // namespace loyalty
