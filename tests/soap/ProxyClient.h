// The generated proxy set up as the client sets up its own: for the SOAP
// tests and for the benchmarks' bare calls.
#pragma once

#include "soapDORVOLoyaltyPCPoints_USCORESoapBindingProxy.h"

#include <string>

namespace qor_test {

using Proxy = DORVOLoyaltyPCPoints_USCORESoapBindingProxy;

// Gives the proxy the client's modes (kept-alive connections, UTF-8 texts)
// and 5 s time limits, and a TLS context with `keyFile` as client key and
// certificate (empty: none) that trusts `caFile`; ignores SIGPIPE in the
// process. False when the TLS context cannot be set up.
bool SetUpClient(Proxy& proxy, const std::string& keyFile, const std::string& caFile);

}  // namespace qor_test
