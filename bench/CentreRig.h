// The loopback test centre over mutual TLS with the test certificates, the
// environment that points the kit at it, and the generated proxy on a
// kept-alive connection to it: the floor of the online figures.
#pragma once

#include <string>

#include "ProxyClient.h"
#include "TestCentre.h"

namespace bench {

// The client's key and password from the test certificates, as environment
// attributes (` KeyFilePath="..." KeyPassword="..."`).
std::string KeyAttributes();

class CCentreRig
{
public:
    // Starts the centre and sets the proxy up; fails the program when either
    // cannot.
    CCentreRig();

    qor_test::TestCentre& Centre() { return m_centre; }
    // KeyAttributes, the centre's address and its CA.
    std::string ClientAttributes() const;
    // The bare proxy, pointed at the centre; its connection stays open
    // between calls.
    qor_test::Proxy& Proxy() { return m_proxy; }

private:
    qor_test::TestCentre m_centre;
    qor_test::Proxy m_proxy;
    std::string m_endpoint;
};

}  // namespace bench
