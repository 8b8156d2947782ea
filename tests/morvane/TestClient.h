// A client over CSoapClient wired as the client object wires it: connection
// hooks, the ConnectionString check, the error mapping and the light echo
// that takes an HTTP status as an answer. Created through a fake factory
// that also knows "SoapLogger", so Init attaches a real SOAP log writer.
#pragma once

#include "TestCerts.h"
#include "connection_hooks.h"
#include "soap_client.h"
#include "support/FakeFactory.h"
#include "wrapper.h"

#include <openssl/err.h>

#include <chrono>
#include <string>

namespace qor_test {

class CTestClient : public loyalty::CSoapClient
{
public:
    static constexpr const char* TypeId = "7E57C11E-0000-4000-8000-000000000001";

    explicit CTestClient(ulmarsh::ISysObject* node) : loyalty::CSoapClient(node), m_hooks(*this, *this) {}

    void SetConnectionString(const std::string& endpoint)
    {
        m_endpoint = endpoint;
        soap_endpoint = m_endpoint.c_str();
    }

    // The bound of each exchange from now on: bound, rather than the one the
    // context's limits give (ExchangeLimit), unless it is zero.
    void SetExchangeBound(std::chrono::microseconds bound) { m_bound = bound; }

    int BeforeCall() override
    {
        if (m_endpoint.empty()) return -583;
        m_hooks.BeginExchange(m_bound.count() > 0 ? m_bound : loyalty::CConnectionHooks::ExchangeLimit(*this));
        return 0;
    }
    void AfterCall(int) override
    {
        m_hooks.EndExchange();
        ERR_clear_error();
    }
    int TranslateSoapError(int soapError) override
    {
        return MapSoapError(m_hooks.ErrorOfExchange(soapError), m_hooks.ConnectionsAllowed());
    }
    int liteEcho(const std::string& url, std::string& body) override { return LiteEchoAnsweredByAnyStatus(url, body); }

    loyalty::CConnectionHooks& Hooks() { return m_hooks; }

private:
    loyalty::CConnectionHooks m_hooks;
    std::string m_endpoint;
    std::chrono::microseconds m_bound{0};
};

// A fake factory with "TestClient" and "SoapLogger"; the client is created
// by name with one reference, which the holder releases.
class CTestClientHolder
{
public:
    CTestClientHolder();
    ~CTestClientHolder();
    CTestClientHolder(const CTestClientHolder&) = delete;
    CTestClientHolder& operator=(const CTestClientHolder&) = delete;

    CTestClient* operator->() const { return m_client; }
    CTestClient& operator*() const { return *m_client; }
    // Drops the client now (without UnInit); NULL afterwards.
    void Release();

private:
    test_support::CFakeFactory* m_factory;
    CTestClient* m_client = nullptr;
};

}  // namespace qor_test
