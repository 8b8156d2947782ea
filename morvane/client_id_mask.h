// Hiding card data in the XML form a request writes for the client's log.
#pragma once

#include <string>

namespace loyalty {

// clientId of clientIdType as a log may show it. Card numbers (type 5) and
// second tracks (type 2) lose six characters ten before the end of the number
// (ABCDEFGHIJKLMNOP gives ABCDEF******MNOP; eight characters or fewer lose what
// of those six they have) and everything after the track's "="; first and
// third tracks (types 1, 3) and card data (type 7) keep only their last four
// characters. Other types, which carry no card number, come back unchanged.
std::string MaskClientID(const std::string& clientId, int clientIdType);

}  // namespace loyalty
