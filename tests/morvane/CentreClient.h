// A client object pointed at the loopback test centre, as the client tests
// configure it.
#pragma once

#include "TestCentre.h"
#include "TestCerts.h"
#include "morvane_interface.h"

#include <string>

namespace qor_test {

// Points client at centre, 5 s time limits, with the PKCS#12 file keyFile
// (empty: none) and the CA file certFile (empty: none).
inline void Configure(loyalty::IMorvane* client, const TestCentre& centre, const std::string& keyFile,
                      const std::string& password = CertPassword(), const std::string& certFile = "")
{
    client->SetConnectionString(centre.Endpoint().c_str());
    client->SetConnectTimeout(5);
    client->SetSendRecvTimeout(5);
    client->SetKeyFilePath(keyFile.c_str());
    client->SetKeyPassword(password.c_str());
    client->SetCertFilePath(certFile.c_str());
}

}  // namespace qor_test
