// Shared helpers of the SOAP tests: certificate paths, the proxy set up for
// the test centre (ProxyClient.h), and the debug lines that the generated
// code sent to SoapLogPrintf.
#pragma once

#include "ProxyClient.h"

#include <string>
#include <vector>

namespace qor_test {

// A file made by make_test_certs.sh.
std::string CertFile(const std::string& name);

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
