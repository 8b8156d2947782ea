// CSoapClient: the base of the processing-centre client, joining the
// framework object, its log and the generated SOAP proxy (which is the
// gSOAP context itself).
#pragma once

#include "log_client.h"
#include "object.h"
#include "sigpipe_guard.h"
#include "smart_interface.h"
#include "soapDORVOLoyaltyPCPoints_USCORESoapBindingProxy.h"
#include "soap_log_writer_interface.h"

#include <string>
#include <utility>

namespace loyalty {

using SoapProxy = DORVOLoyaltyPCPoints_USCORESoapBindingProxy;

class CSoapClient : public ulmarsh::CObject, public ulmarsh::CLogClient, public SoapProxy
{
public:
    // Keeps connections alive between calls and passes UTF-8 strings as they
    // are; registers the HTTP GET plugin (a reply that reads as a GET
    // request fails as an HTTP method error, -480) and the SOAP log's
    // traffic lines.
    explicit CSoapClient(ulmarsh::ISysObject* node);
    // Forgets the SOAP log writer and closes the connection (SIGPIPE held off).
    ~CSoapClient() override;

    // Attaches the SOAP log: creates the child "SoapLogger" as
    // "ISoapLogWriter" and registers this context with it. A writer of an
    // earlier Init is unregistered first, so the registry never keeps a
    // released writer. 0, or -1 when no writer can be created (nothing is
    // then registered).
    virtual int Init();
    // Detaches the SOAP log; always 0.
    virtual int UnInit();

    // The derived client's road around every exchange: BeforeCall refuses
    // with a negative code before anything is sent; AfterCall gets the gSOAP
    // result; TranslateSoapError turns it into the client's result.
    virtual int BeforeCall() = 0;
    virtual void AfterCall(int soapError) = 0;
    virtual int TranslateSoapError(int soapError) = 0;

    // The fault string / detail of the last exchange (or of the TLS set-up),
    // "(null)" when none; valid until the next call of the same accessor.
    virtual const char* GetFaultString();
    virtual const char* GetFaultDetail();

    // HTTP GET of url through this context (its TLS set-up and connection
    // hooks apply); body gets the answer's body when there is one. Follows
    // the road of Call; 0 when the exchange succeeded.
    virtual int liteEcho(const std::string& url, std::string& body);

    // One SOAP operation of the proxy with the stored endpoint and the
    // operation's default action: BeforeCall, the operation (SIGPIPE held
    // off), AfterCall, TranslateSoapError. For example
    // Call(&SoapProxy::authPoints, &request, answer).
    template <class... Params, class... Args>
    int Call(int (SoapProxy::*operation)(const char*, const char*, Params...), Args&&... args);

    // Sends the fixed greeting to the centre's echo operation (traced
    // "Эхо запрос", request and response at DBG); the result of Call. The
    // last error is cleared first.
    int Echo();

    // Keep-alive off, then the runtime's close step (through the connection
    // hooks), SIGPIPE held off.
    void CloseConnection();

    // Frees what the context holds of the last exchange: the answer's
    // structures and texts, the fault and the runtime's scratch. The context
    // keeps them otherwise until it is destroyed, so a kept-alive client
    // would grow with every call. The connection stays as the exchange left
    // it (open when kept alive); the fault texts stay readable through
    // GetFaultString and GetFaultDetail.
    void FreeExchange();

    // Frees the exchange when it goes out of scope: declared before a call,
    // it outlives the reading of the answer.
    class CExchangeScope
    {
    public:
        explicit CExchangeScope(CSoapClient& client) : m_client(client) {}
        ~CExchangeScope() { m_client.FreeExchange(); }
        CExchangeScope(const CExchangeScope&) = delete;
        CExchangeScope& operator=(const CExchangeScope&) = delete;

    private:
        CSoapClient& m_client;
    };

    // The client result of a gSOAP error code: 0 for 0; -509 for end of
    // input (-1); -480 for no data (14), the HTTP method codes (15-19), an
    // HTTP error (29) and any HTTP status 100-599 (also 200: an answer cut
    // short or holding neither answer nor fault); code - 509 where that
    // falls in -509…-460 (a client fault 1 gives -508, TCP 28 -481, TLS 30
    // -479); -589 for everything else, so no runtime code can pose as a
    // code of the factory or of the centre.
    static int ResultOfSoapError(int soapError);

protected:
    // TranslateSoapError as the client object does it: logs the fault at
    // ERR "soap_fault_string() = %s [%s]", then -582 while connections are
    // refused, else ResultOfSoapError; sets the last error to the fault text
    // "%s (%s)" (-509: the end-of-input text; -480: not set).
    int MapSoapError(int soapError, bool connectionsAllowed);
    // The client object's light echo: traced "liteEcho"; an HTTP error
    // status (-480) counts as an answer, so 0.
    int LiteEchoAnsweredByAnyStatus(const std::string& url, std::string& body);

private:
    ulmarsh::SI<ISoapLogWriter> m_logWriter;
    // The last fault's texts, kept when FreeExchange frees the context's.
    std::string m_faultString = "(null)";
    std::string m_faultDetail = "(null)";
};

template <class... Params, class... Args>
int CSoapClient::Call(int (SoapProxy::*operation)(const char*, const char*, Params...), Args&&... args)
{
    const int refused = BeforeCall();
    if (refused < 0) return refused;
    int result;
    {
        CSigpipeGuard guard;
        result = (this->*operation)(nullptr, nullptr, std::forward<Args>(args)...);
    }
    AfterCall(result);
    return TranslateSoapError(result);
}

}  // namespace loyalty
