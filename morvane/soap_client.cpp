#include "soap_client.h"

#include "_log_client.h"
#include "common/result_codes.h"
#include "common/system_text.h"
#include "common/text_or_empty.h"
#include "exception.h"
#include "httpget.h"
#include "soap_log.h"
#include "soap_traffic_log.h"

#include <openssl/err.h>

#include <cstring>

namespace loyalty {

namespace {

const char kEndOfInput[] = "Unexpected end of file, no input, or timeout while receiving data";
const char kEchoGreeting[] = "Helo! what about VI-Divovaz ?";

const char* OrNull(const char* text)
{
    return text ? text : "(null)";
}

// fault, the runtime's text of a failed call, in UTF-8. The runtime writes
// the text of the system's error (its errnum's) in it as the C library gives
// it, in the locale's character set; the rest of its texts are ASCII, and the
// kit's own fault texts UTF-8.
std::string FaultText(const struct soap* soap, const char* fault)
{
    std::string text = fault;
    if (soap->errnum == 0) return text;
    char buffer[256];
    const std::string system = strerror_r(soap->errnum, buffer, sizeof buffer);
    const size_t at = text.find(system);
    if (!system.empty() && at != std::string::npos) text.replace(at, system.size(), ErrnoText(soap->errnum));
    return text;
}

// The HTTP GET plugin's handler of a GET request received. A client serves
// no GET, but the runtime reads a reply whose first line reads as a GET
// request as one, and the plugin calls its handler without looking: without
// one it would call through NULL. Refused as the runtime refuses a GET.
int RefuseHttpGet(struct soap*)
{
    return SOAP_GET_METHOD;
}

}  // namespace

CSoapClient::CSoapClient(ulmarsh::ISysObject* node) : ulmarsh::CObject(node), ulmarsh::CLogClient(this)
{
    soap_set_imode(this, SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    soap_set_omode(this, SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    soap_register_plugin_arg(this, http_get, reinterpret_cast<void*>(&RefuseHttpGet));
    RegisterSoapTrafficLog(this);
}

CSoapClient::~CSoapClient()
{
    UnregisterSoapLogWriter(this);
    CSigpipeGuard guard;
    soap_force_closesock(this);
}

int CSoapClient::Init()
{
    UnregisterSoapLogWriter(this);
    try {
        if (!m_logWriter.Create("SoapLogger", static_cast<ulmarsh::IObject*>(this))) return -1;
    } catch (const ulmarsh::CException&) {
        return -1;  // no factory to create it with
    }
    RegisterSoapLogWriter(this, m_logWriter.Get());
    ERR_clear_error();
    return 0;
}

int CSoapClient::UnInit()
{
    UnregisterSoapLogWriter(this);
    m_logWriter.Release();
    ERR_clear_error();
    return 0;
}

// Reading the texts of a context without a fault would allocate an empty
// one: only a fault present is read, else the kept texts stand.
const char* CSoapClient::GetFaultString()
{
    if (this->fault != nullptr) m_faultString = FaultText(this, OrNull(::soap_fault_string(this)));
    return m_faultString.c_str();
}

const char* CSoapClient::GetFaultDetail()
{
    if (this->fault != nullptr) m_faultDetail = OrNull(::soap_fault_detail(this));
    return m_faultDetail.c_str();
}

int CSoapClient::liteEcho(const std::string& url, std::string& body)
{
    const int refused = BeforeCall();
    if (refused < 0) return refused;
    int result;
    {
        CSigpipeGuard guard;
        result = soap_http_get_connect(this, url.c_str(), nullptr);
        if (result == SOAP_OK) result = soap_begin_recv(this);
        if (result == SOAP_OK) {
            size_t length = 0;
            if (const char* text = soap_http_get_body(this, &length)) body.assign(text, length);
            soap_end_recv(this);
            result = this->error;
        }
        // A failed exchange may leave an unread answer on the line.
        if (result == SOAP_OK)
            soap_closesock(this);
        else
            soap_force_closesock(this);
    }
    AfterCall(result);
    const int translated = TranslateSoapError(result);
    FreeExchange();  // the body, copied
    return translated;
}

int CSoapClient::Echo()
{
    QOR_TRACE(trace, "Эхо запрос");
    QOR_LOG_DBG("request: %s", kEchoGreeting);
    SetError(0, nullptr);
    const CExchangeScope exchange(*this);
    ns1__echoResponse answer;
    const int result = Call(&SoapProxy::echo, const_cast<char*>(kEchoGreeting), answer);
    if (result == 0) QOR_LOG_DBG("response: %s", TextOrEmpty(answer.response));
    return result;
}

void CSoapClient::CloseConnection()
{
    CSigpipeGuard guard;
    this->keep_alive = 0;
    soap_closesock(this);
}

void CSoapClient::FreeExchange()
{
    m_faultString = "(null)";
    m_faultDetail = "(null)";
    GetFaultString();
    GetFaultDetail();
    // soap_end would do the last two and then the close step, which must
    // not run on a kept-alive connection's behalf here.
    soap_destroy(this);
    soap_free_temp(this);
    soap_dealloc(this, nullptr);
}

int CSoapClient::ResultOfSoapError(int soapError)
{
    if (soapError == SOAP_OK) return 0;
    if (soapError == SOAP_EOF) return kErrAnswerTimeout;
    if ((soapError >= SOAP_NO_DATA && soapError <= SOAP_HTTP_METHOD) || soapError == SOAP_HTTP_ERROR ||
        (soapError >= 100 && soapError <= 599))
        return kErrHttp;
    const int shifted = soapError - 509;
    return shifted >= kErrAnswerTimeout && shifted <= -460 ? shifted : kErrUnknownSoap;
}

int CSoapClient::MapSoapError(int soapError, bool connectionsAllowed)
{
    if (soapError == SOAP_OK) return 0;
    const std::string fault = FaultText(this, TextOrEmpty(::soap_fault_string(this)));
    const std::string detail = TextOrEmpty(::soap_fault_detail(this));
    QOR_LOG_ERR("soap_fault_string() = %s [%s]", fault.c_str(), detail.c_str());
    if (!connectionsAllowed) return SetError(kErrConnectionsForbidden, "%s (%s)", fault.c_str(), detail.c_str());
    const int result = ResultOfSoapError(soapError);
    if (result == kErrAnswerTimeout) {
        QOR_LOG_ERR("%s", kEndOfInput);
        return SetError(kErrAnswerTimeout, "%s", kEndOfInput);
    }
    if (result == kErrHttp) return kErrHttp;
    return SetError(result, "%s (%s)", fault.c_str(), detail.c_str());
}

int CSoapClient::LiteEchoAnsweredByAnyStatus(const std::string& url, std::string& body)
{
    QOR_TRACE(trace, "liteEcho");
    const int result = CSoapClient::liteEcho(url, body);
    return result == kErrHttp ? 0 : result;
}

}  // namespace loyalty
