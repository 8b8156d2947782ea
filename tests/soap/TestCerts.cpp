/*
 * Joins file names to the configured certificate directory and reads the password from a file
 * there.
 */
#include "TestCerts.h"

#include "support/TempDir.h"
#include "test_paths.h"

namespace qor_test {

std::string CertFile(const std::string& name)
{
    return std::string(QOR_SOAP_TEST_CERTS) + "/" + name;
}

std::string CertPassword()
{
    return test_support::ReadFile(CertFile("client.p12.pass"));
}

}  // namespace qor_test
