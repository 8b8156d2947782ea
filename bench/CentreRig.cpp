#include "CentreRig.h"

#include "BenchFigures.h"
#include "TestCerts.h"

namespace bench {

using qor_test::CertFile;

std::string KeyAttributes()
{
    return " KeyFilePath=\"" + CertFile("client.p12") + "\" KeyPassword=\"" + qor_test::CertPassword() + "\"";
}

CCentreRig::CCentreRig() : m_centre({CertFile("server.pem"), "", CertFile("ca.pem")})
{
    // A connection lasts as long as its client keeps it, kit and floor
    // alike: no row pays a handshake every hundred calls.
    m_centre.CloseAfter(0);
    if (!m_centre.Start()) Fail("test centre: " + m_centre.Error());
    if (!qor_test::SetUpClient(m_proxy, CertFile("client.pem"), CertFile("ca.pem"))) Fail("proxy TLS context");
    m_endpoint = m_centre.Endpoint();
    m_proxy.soap_endpoint = m_endpoint.c_str();
}

std::string CCentreRig::ClientAttributes() const
{
    return KeyAttributes() + " ConnectionString=\"" + m_endpoint + "\" CertFilePath=\"" + CertFile("ca.pem") + "\"";
}

}  // namespace bench
