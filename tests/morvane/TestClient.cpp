#include "TestClient.h"

#include "soap_loger.h"
#include "support/TempDir.h"

namespace qor_test {

CTestClientHolder::CTestClientHolder() : m_factory(new test_support::CFakeFactory)
{
    m_factory->Add(CTestClient::TypeId, "TestClient", &ulmarsh::CreateObjectOf<CTestClient>);
    m_factory->Add(CSoapLoger::TypeId, "SoapLogger", &ulmarsh::CreateObjectOf<CSoapLoger>);
    ulmarsh::Interface* object = m_factory->CreateObject("TestClient", ulmarsh::IObject::IID, nullptr);
    m_client = dynamic_cast<CTestClient*>(static_cast<ulmarsh::IObject*>(object));
}

CTestClientHolder::~CTestClientHolder()
{
    Release();
    m_factory->Release();
}

void CTestClientHolder::Release()
{
    if (m_client)
        m_client->CObject::Release();
    m_client = nullptr;
}

std::string CertFile(const std::string& name)
{
    return std::string(QOR_SOAP_TEST_CERTS) + "/" + name;
}

std::string CertPassword()
{
    return test_support::ReadFile(CertFile("client.p12.pass"));
}

}  // namespace qor_test
