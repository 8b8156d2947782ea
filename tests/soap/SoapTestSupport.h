// Shared helpers of the SOAP tests: certificate paths, a proxy set up for the
// test centre, and the debug lines that the generated code sent to
// SoapLogPrintf.
#pragma once

#include "soapDORVOLoyaltyPCPoints_USCORESoapBindingProxy.h"

#include <string>
#include <vector>

namespace qor_test {

using Proxy = DORVOLoyaltyPCPoints_USCORESoapBindingProxy;

// A file made by make_test_certs.sh.
std::string CertFile(const std::string& name);

// Gives the proxy the client's modes and time limits, and a TLS context with
// `keyFile` as client key and certificate (empty: none) that trusts `caFile`;
// ignores SIGPIPE in the process. False when the TLS context cannot be set up.
bool SetUpClient(Proxy& proxy, const std::string& keyFile, const std::string& caFile);

// One line that the generated code sent to SoapLogPrintf.
struct DebugLine
{
    std::string channel;
    const struct soap* soap;
    std::string text;
};
std::vector<DebugLine> DebugLines();
void ClearDebugLines();

}  // namespace qor_test
