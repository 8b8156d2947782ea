#include "connection_hooks.h"

#include "common/linux/ScopedLock.h"
#include "func_trace.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loyalty {

namespace {

#define HOOK_LOG(level, ...) ::ulmarsh::CLogMessage(m_log.GetLogger(), (level), __FILE__, __LINE__).Write(__VA_ARGS__)
#define HOOK_TRACE(trace, text)                                                     \
    ::ulmarsh::CFuncTrace trace(m_log.GetLogger(), __FILE__, __LINE__, true); \
    trace.Enter(text)

CConnectionHooks* HooksOf(struct soap* soap)
{
    return static_cast<CConnectionHooks*>(soap->user);
}

}  // namespace

CConnectionHooks::CConnectionHooks(struct soap& soap, const ulmarsh::CLogClient& log)
    : m_soap(soap), m_log(log), m_socket(SOAP_INVALID_SOCKET), m_allowed(true), m_savedUser(soap.user),
      m_savedOpen(soap.fopen), m_savedDisconnect(soap.fclose), m_savedCloseSocket(soap.fclosesocket)
{
    m_soap.user = this;
    m_soap.fopen = &Open;
    m_soap.fclose = &Disconnect;
    m_soap.fclosesocket = &CloseSocket;
}

CConnectionHooks::~CConnectionHooks()
{
    m_soap.fopen = m_savedOpen;
    m_soap.fclose = m_savedDisconnect;
    m_soap.fclosesocket = m_savedCloseSocket;
    m_soap.user = m_savedUser;
}

SOAP_SOCKET CConnectionHooks::Open(struct soap* soap, const char* endpoint, const char* host, int port)
{
    return HooksOf(soap)->OnOpen(endpoint, host, port);
}

int CConnectionHooks::Disconnect(struct soap* soap)
{
    return HooksOf(soap)->OnDisconnect();
}

int CConnectionHooks::CloseSocket(struct soap* soap, SOAP_SOCKET socket)
{
    return HooksOf(soap)->OnSocketClosed(socket);
}

SOAP_SOCKET CConnectionHooks::OnOpen(const char* endpoint, const char* host, int port)
{
    HOOK_TRACE(trace, "Подключение к ПЦ");
    SOAP_SOCKET socket = OnSocketCreated(m_savedOpen(&m_soap, endpoint, host, port));
    if (soap_valid_socket(socket))
    {
        HOOK_LOG(ulmarsh::LOG_INF, "Установлено подключение через сокет %X", static_cast<unsigned>(socket));
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        {
            const in_port_t port = local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                                               : reinterpret_cast<sockaddr_in&>(local).sin_port;
            HOOK_LOG(ulmarsh::LOG_INF, "Port: %d", ntohs(port));
        }
    }
    return socket;
}

SOAP_SOCKET CConnectionHooks::OnSocketCreated(SOAP_SOCKET socket)
{
    if (!soap_valid_socket(socket))
        return socket;
    CScopedLock lock(&m_lock);
    ::ulmarsh::CLogMessage(m_log.GetLogger(), ulmarsh::LOG_ASSERT, __FILE__, __LINE__)
        .WriteIf(!soap_valid_socket(m_socket), "Текущий перехваченный сокет еще не был закрыт");
    if (m_allowed)
    {
        HOOK_LOG(ulmarsh::LOG_INF, "Создан новый сокет %X", static_cast<unsigned>(socket));
        m_socket = socket;
        return socket;
    }
    HOOK_LOG(ulmarsh::LOG_INF, "Новый сокет  %X будет удален - так как подключения запрещены",
             static_cast<unsigned>(socket));
    // The TLS session goes first and without a close_notify: nothing may
    // use the descriptor after it is closed.
    if (m_soap.ssl != nullptr)
    {
        SSL_free(m_soap.ssl);
        m_soap.ssl = nullptr;
    }
    ::close(socket);
    m_socket = SOAP_INVALID_SOCKET;
    m_soap.socket = SOAP_INVALID_SOCKET;
    soap_set_receiver_error(&m_soap, "Подключения запрещены", nullptr, SOAP_TCP_ERROR);
    return SOAP_INVALID_SOCKET;
}

int CConnectionHooks::OnDisconnect()
{
    const SOAP_SOCKET socket = m_soap.socket;
    HOOK_TRACE(trace, "Отключение от ПЦ");
    if (!soap_valid_socket(socket))
        HOOK_LOG(ulmarsh::LOG_INF, "Подключение уже закрыто");
    const int result = m_savedDisconnect(&m_soap);
    if (!soap_valid_socket(m_soap.socket))
        HOOK_LOG(ulmarsh::LOG_INF, "Подключение через сокет %X закрыто", static_cast<unsigned>(socket));
    return result;
}

int CConnectionHooks::OnSocketClosed(SOAP_SOCKET socket)
{
    CScopedLock lock(&m_lock);
    HOOK_LOG(ulmarsh::LOG_INF, "Сокет %X удален", static_cast<unsigned>(socket));
    // Sockets the open step closes itself (a failed connect) were never
    // recorded: only a different recorded socket is a mismatch.
    ::ulmarsh::CLogMessage(m_log.GetLogger(), ulmarsh::LOG_ASSERT, __FILE__, __LINE__)
        .WriteIf(socket == m_socket || !soap_valid_socket(m_socket), "Удаляемый сокет не был перехвачен %X != %X",
                 static_cast<unsigned>(socket), static_cast<unsigned>(m_socket));
    if (socket == m_socket)
        m_socket = SOAP_INVALID_SOCKET;
    return m_savedCloseSocket(&m_soap, socket);
}

int CConnectionHooks::DisableConnections()
{
    CScopedLock lock(&m_lock);
    m_allowed = false;
    if (soap_valid_socket(m_socket) && m_soap.fshutdownsocket != nullptr)
    {
        HOOK_LOG(ulmarsh::LOG_INF, "shutdownsocket %X", static_cast<unsigned>(m_socket));
        m_soap.fshutdownsocket(&m_soap, m_socket, SHUT_RDWR);
    }
    HOOK_LOG(ulmarsh::LOG_INF, "TCP подключения запрещены");
    return 0;
}

int CConnectionHooks::EnableConnections()
{
    CScopedLock lock(&m_lock);
    m_allowed = true;
    HOOK_LOG(ulmarsh::LOG_INF, "TCP подключения разрешены");
    return 0;
}

bool CConnectionHooks::ConnectionsAllowed()
{
    CScopedLock lock(&m_lock);
    return m_allowed;
}

}  // namespace loyalty
