#include "morvane.h"

#include "_log_client.h"
#include "client_certificates.h"
#include "client_error_texts.h"
#include "object_mgr_interface.h"
#include "ssl_callbacks.h"

#include <boost/algorithm/string/trim.hpp>
#include <openssl/err.h>

#include <cstring>

namespace loyalty {

namespace {

std::string TextOrEmpty(const char* text)
{
    return text ? text : "";
}

// Stores text unless it is NULL or empty; the stored text afterwards.
const char* StoreUnlessEmpty(std::string& stored, const char* text)
{
    if (text != nullptr && *text != '\0')
        stored = text;
    return stored.c_str();
}

}  // namespace

CMorvane::CMorvane(ulmarsh::ISysObject* node)
    : CSoapClient(node),
      ulmarsh::CInterfaceImpl<IMorvane>(node),
      ulmarsh::CInterfaceImpl<IMorvane_1_10>(node),
      ulmarsh::CInterfaceImpl<IMorvane_1_9>(node),
      ulmarsh::CInterfaceImpl<IMorvane_1_8>(node),
      ulmarsh::CInterfaceImpl<IMorvaneBatchLoad>(node),
      m_partnerId(0),
      m_proxyPort(0),
      m_initialised(false),
      m_hooks(*this, *this)
{
}

int CMorvane::OnCreate()
{
    try
    {
        m_extensions.Create("Collection", static_cast<ulmarsh::IObject*>(this));
        if (GetIntAttribute("UseCardMapper", 0) != 0 && !m_cardMapper.Create("CardMapper", static_cast<ulmarsh::IObject*>(this)))
            return -1;
        return 0;
    }
    catch (const ulmarsh::CException& e)
    {
        QOR_LOG_ERR("%s", e.what());
        return SetError(e);
    }
}

void CMorvane::OnDestroy()
{
    if (m_initialised)
        UnInit();
    m_cardMapper.Release();
    m_extensions.Release();
    MarkNotAttached();
}

ulmarsh::Interface* CMorvane::QueryAggregated(const char* id)
{
    if (m_cardMapper.Get() != nullptr && std::strcmp(id, ICardMapper::IID) == 0)
        return m_cardMapper->QueryInterface(id);
    return nullptr;
}

const char* CMorvane::GetErrorText(int code)
{
    return GetClientErrorText(code);
}

const char* CMorvane::GetLastErrorText(int code)
{
    return CObject::GetLastErrorText(code);
}

int CMorvane::BeforeCall()
{
    if (!m_connectionString.empty())
        return 0;
    QOR_LOG_ERR("Неверный адрес подключения к ПЦ (см. свойство ConnectionString).");
    return -583;
}

void CMorvane::AfterCall(int)
{
    ERR_clear_error();
}

int CMorvane::TranslateSoapError(int soapError)
{
    return MapSoapError(soapError, m_hooks.ConnectionsAllowed());
}

int CMorvane::liteEcho(const std::string& url, std::string& body)
{
    return LiteEchoAnsweredByAnyStatus(url, body);
}

void CMorvane::Log(int level, const std::string& message, const char* file, int line, const char* function)
{
    static const int kLevels[] = {ulmarsh::LOG_ERR, ulmarsh::LOG_WAR, ulmarsh::LOG_INF, ulmarsh::LOG_DBG};
    const int logLevel = level >= 0 && level < 4 ? kLevels[level] : ulmarsh::LOG_WAR;
    const std::string text = message + " [ " + TextOrEmpty(file) + ":" + std::to_string(line) + " " +
                             TextOrEmpty(function) + " ] ";
    ulmarsh::CLogMessage(GetLogger(), logLevel, __FILE__, __LINE__).Log(text.c_str());
}

int CMorvane::Init()
{
    ulmarsh::CLogClient::Init(this);
    QOR_TRACE(trace, "Инициализация");
    m_initialised = true;
    try
    {
        if (m_keyFilePath.empty() && m_certFilePath.empty())
            QOR_LOG_WAR("Не задан ни один из параметров сертификата SSL (будет использовано анонимное подключение к ПЦ)");
        std::string keyFile = m_keyFilePath;
        std::string caFile = m_certFilePath;
        ConvertCertificates(*this, TextOrEmpty(GetEnvVar("profile", "", 3)), m_keyFilePath, m_keyPassword, keyFile,
                            caFile);
        // A trace parser of an earlier Init may be hooked to the connection
        // still open: it goes before the TLS context is set up again.
        DetachSslParser();
        if (SetUpTlsContext(*this, *this, keyFile, m_keyPassword, caFile) != SOAP_OK)
        {
            const std::string fault = GetFaultString();
            const std::string detail = GetFaultDetail();
            QOR_LOG_ERR("%s (%s)", fault.c_str(), detail.c_str());
            return SetError(-585, "%s (%s)", fault.c_str(), detail.c_str());
        }
        AttachSslParser();
        if (!m_validator.Create("Validator", static_cast<ulmarsh::IObject*>(this)))
            return -1;
        if (ulmarsh::SI<ulmarsh::IObjectMgr> objectMgr = ObjectMgr())
            objectMgr->RegisterObjectPath(static_cast<ulmarsh::IObject*>(this));
        return CSoapClient::Init();
    }
    catch (const ulmarsh::CException& e)
    {
        QOR_LOG_ERR("%s", e.what());
        return SetError(e);
    }
}

int CMorvane::UnInit()
{
    QOR_TRACE(trace, "Завершение работы");
    m_initialised = false;
    if (ulmarsh::SI<ulmarsh::IObjectMgr> objectMgr = ObjectMgr())
        objectMgr->UnregisterObjectPath(static_cast<ulmarsh::IObject*>(this));
    m_validator.Release();
    CloseConnection();
    DetachSslParser();
    MarkNotAttached();
    return CSoapClient::UnInit();
}

void CMorvane::AttachSslParser()
{
    if (m_sslParser.Create("SSLParser", static_cast<ulmarsh::IObject*>(this)))
        sslpp::InstallSslCallbacks(this, m_sslParser.Get());
    else
        QOR_LOG_WAR("Ошибка при создании объекта SSL Parser - логирование SSL выполняться не будет");
}

void CMorvane::DetachSslParser()
{
    sslpp::RemoveSslCallbacks(this);
    m_sslParser.Release();
}

ulmarsh::SI<ulmarsh::IObjectMgr> CMorvane::ObjectMgr()
{
    return ulmarsh::SI<ulmarsh::IObjectMgr>(GetFactory());
}

int CMorvane::Echo()
{
    return CSoapClient::Echo();
}

int CMorvane::DisableConnections()
{
    return m_hooks.DisableConnections();
}

int CMorvane::EnableConnections()
{
    return m_hooks.EnableConnections();
}

ulmarsh::IObjectCollection* CMorvane::GetExtensions()
{
    return m_extensions.Get();
}

// Settings: the texts live in the object; the SOAP context points at them.

int CMorvane::SetConnectionString(const char* connectionString)
{
    m_connectionString = boost::algorithm::trim_copy(TextOrEmpty(connectionString));
    soap_endpoint = m_connectionString.c_str();
    return 0;
}

const char* CMorvane::GetConnectionString()
{
    return m_connectionString.c_str();
}

int CMorvane::SetConnectTimeout(int seconds)
{
    connect_timeout = seconds;
    return 0;
}

int CMorvane::GetConnectTimeout()
{
    return connect_timeout;
}

int CMorvane::SetSendRecvTimeout(int seconds)
{
    send_timeout = seconds;
    recv_timeout = seconds;
    return 0;
}

int CMorvane::GetSendRecvTimeout()
{
    return send_timeout;
}

int CMorvane::SetTerminal(const char* terminal)
{
    m_terminal = TextOrEmpty(terminal);
    return 0;
}

const char* CMorvane::GetTerminal()
{
    return m_terminal.c_str();
}

int CMorvane::SetPartnerID(const long long& partnerId)
{
    m_partnerId = partnerId;
    return 0;
}

const long long& CMorvane::GetPartnerID()
{
    return m_partnerId;
}

int CMorvane::SetLocation(const char* location)
{
    m_location = TextOrEmpty(location);
    return 0;
}

const char* CMorvane::GetLocation()
{
    return m_location.c_str();
}

int CMorvane::SetCertFilePath(const char* path)
{
    m_certFilePath = TextOrEmpty(path);
    return 0;
}

const char* CMorvane::GetCertFilePath()
{
    return m_certFilePath.c_str();
}

int CMorvane::SetKeyFilePath(const char* path)
{
    m_keyFilePath = TextOrEmpty(path);
    return 0;
}

const char* CMorvane::GetKeyFilePath()
{
    return m_keyFilePath.c_str();
}

int CMorvane::SetKeyPassword(const char* password)
{
    m_keyPassword = TextOrEmpty(password);
    return 0;
}

const char* CMorvane::GetKeyPassword()
{
    return m_keyPassword.c_str();
}

int CMorvane::SetProxyHost(const char* host)
{
    proxy_host = StoreUnlessEmpty(m_proxyHost, host);
    return 0;
}

const char* CMorvane::GetProxyHost()
{
    return m_proxyHost.c_str();
}

int CMorvane::SetProxyPort(int port)
{
    m_proxyPort = port;
    proxy_port = port;
    return 0;
}

int CMorvane::GetProxyPort()
{
    return m_proxyPort;
}

int CMorvane::SetProxyUserId(const char* userId)
{
    proxy_userid = StoreUnlessEmpty(m_proxyUserId, userId);
    return 0;
}

const char* CMorvane::GetProxyUserId()
{
    return m_proxyUserId.c_str();
}

int CMorvane::SetProxyUserPassword(const char* password)
{
    proxy_passwd = StoreUnlessEmpty(m_proxyUserPassword, password);
    return 0;
}

const char* CMorvane::GetProxyUserPassword()
{
    return m_proxyUserPassword.c_str();
}

// The versions that only forward, through the interface so that a derived
// client's override serves the inner call too.

int CMorvane::AuthPoints(IAuthRequest* request, IAuthResponse* response)
{
    return AuthPoints_V1(request, response, 0);
}

int CMorvane::Refund(IRefundRequest* request, IRefundResponse* response)
{
    return Refund_V1(request, response, 0);
}

int CMorvane::Reverse_1_9(ulmarsh::Interface* request, int flags)
{
    return Reverse(request, flags);
}

// The operations with their conversions and the object factory methods are
// not built yet: each answers its failure form, -1 or NULL.

IAuthRequest* CMorvane::CreateAuthRequest() { return nullptr; }
IAuthResponse* CMorvane::CreateAuthResponse() { return nullptr; }
ILinkRequest* CMorvane::CreateLinkRequest() { return nullptr; }
IReplaceRequest* CMorvane::CreateReplaceRequest() { return nullptr; }
ITransaction* CMorvane::CreateTransaction() { return nullptr; }
IRefundRequest* CMorvane::CreateRefundRequest() { return nullptr; }
IRefundResponse* CMorvane::CreateRefundResponse() { return nullptr; }
IInfoRequest* CMorvane::CreateInfoRequest() { return nullptr; }
ulmarsh::IObjectCollection* CMorvane::CreateCollection() { return nullptr; }
IChequeItem* CMorvane::CreateChequeItem() { return nullptr; }
IPaymentItem* CMorvane::CreatePaymentItem() { return nullptr; }
IAuthDealsRequest* CMorvane::CreateAuthDealsRequest() { return nullptr; }
IInfoDealsResponse* CMorvane::CreateInfoDealsResponse() { return nullptr; }
IExtension* CMorvane::CreateExtension() { return nullptr; }
IDeal* CMorvane::CreateDeal() { return nullptr; }
IDirectRequest* CMorvane::CreateDirectRequest() { return nullptr; }
IIssuedDeal* CMorvane::CreateIssuedDeal() { return nullptr; }
IIssueDealRequest* CMorvane::CreateIssueDealRequest() { return nullptr; }
IIssueDealResponse* CMorvane::CreateIssueDealResponse() { return nullptr; }
IChequeItemAttr* CMorvane::CreateChequeItemAttr() { return nullptr; }
ICardholderRequest* CMorvane::CreateCardholderRequest() { return nullptr; }
ICardholderInfoItem* CMorvane::CreateCardholderInfoItem() { return nullptr; }
IFormOptionsItem* CMorvane::CreateFormOptionsItem() { return nullptr; }
ITokenResponse* CMorvane::CreateTokenResponse() { return nullptr; }

ICardInfoItem* CMorvane::FindCardInfoItem(ulmarsh::IObjectCollection*, const char*, const char*, const char*) { return nullptr; }
IFmtCardInfoItem* CMorvane::FindFmtCardInfoItem(ulmarsh::IObjectCollection*, const char*) { return nullptr; }
IPaymentItem* CMorvane::FindPaymentItem(ulmarsh::IObjectCollection*, const char*) { return nullptr; }
IExtension* CMorvane::FindExtension(ulmarsh::IObjectCollection*, const char*, bool) { return nullptr; }

int CMorvane::GetInfo(const char*, int, IAuthResponse*) { return -1; }
int CMorvane::GetInfo(ulmarsh::Interface*, IAuthResponse*) { return -1; }
int CMorvane::GetInfo_V1(IInfoRequest*, IAuthResponse*) { return -1; }
int CMorvane::AuthPoints_V1(IAuthRequest*, IAuthResponse*, int) { return -1; }
int CMorvane::Activate(IAuthRequest*, IAuthResponse*) { return -1; }
int CMorvane::AuthGift(IAuthRequest*, IAuthResponse*) { return -1; }
int CMorvane::LinkCard(ILinkRequest*, IAuthResponse*) { return -1; }
int CMorvane::ReplaceCard(IReplaceRequest*, IAuthResponse*) { return -1; }
int CMorvane::Reverse(ulmarsh::Interface*, int) { return -1; }
int CMorvane::Refund_V1(IRefundRequest*, IRefundResponse*, int) { return -1; }
int CMorvane::ValidateRequest(ulmarsh::Interface*, bool) { return -1; }
int CMorvane::GetInfoDeals(const char*, int, IInfoDealsResponse*) { return -1; }
int CMorvane::GetInfoDeals(ulmarsh::Interface*, IInfoDealsResponse*) { return -1; }
int CMorvane::AuthDeals(IAuthDealsRequest*, IAuthResponse*) { return -1; }
int CMorvane::DirectPoints(IDirectRequest*, IAuthResponse*) { return -1; }
int CMorvane::IssueDeal(IIssueDealRequest*, IIssueDealResponse*) { return -1; }
int CMorvane::SetCardholder(ICardholderRequest*, IAuthResponse*) { return -1; }
int CMorvane::GetAuthToken(IAuthRequest*, ITokenResponse*) { return -1; }
int CMorvane::BatchLoad(IQueryInfo**, int) { return -1; }

}  // namespace loyalty
