/*
 * Builds a test client through a fake factory and drops its one reference when asked or on
 * destruction; clearing the pointer makes a second release harmless.
 */
#include "TestClient.h"

#include "soap_loger.h"

namespace qor_test {

CTestClientHolder::CTestClientHolder() : m_factory(new test_support::CFakeFactory)
{
    m_factory->Add(CTestClient::TypeId, "TestClient", &ulmarsh::CreateObjectOf<CTestClient>);
    m_factory->Add(CSoapLoger::TypeId, "SoapLogger", &ulmarsh::CreateObjectOf<CSoapLoger>);
    ulmarsh::Interface* object = m_factory->CreateObject("TestClient", ulmarsh::IObject::IID, nullptr);
    // The object was requested as IObject, so the pointer must pass through that type before the
    // cast to the class.
    m_client = dynamic_cast<CTestClient*>(static_cast<ulmarsh::IObject*>(object));
}

CTestClientHolder::~CTestClientHolder()
{
    Release();
    m_factory->Release();
}

void CTestClientHolder::Release()
{
    if (m_client) m_client->CObject::Release();
    m_client = nullptr;
}

}  // namespace qor_test
