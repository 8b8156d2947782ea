// The certificates that make_test_certs.sh makes for the client tests.
#pragma once

#include <string>

namespace qor_test {

// A file made by make_test_certs.sh.
std::string CertFile(const std::string& name);
// The password of the test PKCS#12 files and of encrypted_key.pem.
std::string CertPassword();

}  // namespace qor_test
