// Shared helpers of the SOAP tests: certificate paths, the proxy set up for
// the test centre (ProxyClient.h), and the debug lines that the generated
// code sent to SoapLogPrintf.
#pragma once

#include "ProxyClient.h"
#include "TestCerts.h"

#include <string>
#include <vector>

namespace qor_test {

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
