#include "connection_hooks.h"

#include "common/linux/ScopedLock.h"
#include "func_trace.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace loyalty {

namespace {

#define HOOK_LOG(level, ...) ::ulmarsh::CLogMessage(m_log.GetLogger(), (level), __FILE__, __LINE__).Write(__VA_ARGS__)
#define HOOK_TRACE(trace, text)                                               \
    ::ulmarsh::CFuncTrace trace(m_log.GetLogger(), __FILE__, __LINE__, true); \
    trace.Enter(text)

CConnectionHooks* HooksOf(struct soap* soap)
{
    return static_cast<CConnectionHooks*>(soap->user);
}

// A socket the open step makes after a cut is cut on the watcher's next round.
constexpr std::chrono::milliseconds kRecut{50};

// One of the runtime's limits: positive seconds, negative microseconds.
std::chrono::microseconds LimitOf(int value)
{
    if (value >= 0) return std::chrono::seconds(value);
    return std::chrono::microseconds(-static_cast<long long>(value));
}

}  // namespace

CConnectionHooks::CConnectionHooks(struct soap& soap, const ulmarsh::CLogClient& log)
    : m_soap(soap),
      m_log(log),
      m_socket(SOAP_INVALID_SOCKET),
      m_allowed(true),
      m_savedUser(soap.user),
      m_savedOpen(soap.fopen),
      m_savedDisconnect(soap.fclose),
      m_savedCloseSocket(soap.fclosesocket)
{
    m_soap.user = this;
    m_soap.fopen = &Open;
    m_soap.fclose = &Disconnect;
    m_soap.fclosesocket = &CloseSocket;
}

CConnectionHooks::~CConnectionHooks()
{
    {
        std::lock_guard<std::mutex> watch(m_watchLock);
        m_quit = true;
    }
    m_watchWake.notify_one();
    if (m_watcher.joinable()) m_watcher.join();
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
    {
        // Refused before the runtime makes its socket: nothing is connected.
        CScopedLock lock(&m_lock);
        if (!m_allowed) return OnSocketCreated(SOAP_INVALID_SOCKET);
    }
    SOAP_SOCKET socket = OnSocketCreated(m_savedOpen(&m_soap, endpoint, host, port));
    if (soap_valid_socket(socket)) {
        HOOK_LOG(ulmarsh::LOG_INF, "Установлено подключение через сокет %X", static_cast<unsigned>(socket));
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
            const in_port_t port = local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                                               : reinterpret_cast<sockaddr_in&>(local).sin_port;
            HOOK_LOG(ulmarsh::LOG_INF, "Port: %d", ntohs(port));
        }
    }
    return socket;
}

SOAP_SOCKET CConnectionHooks::OnSocketCreated(SOAP_SOCKET socket)
{
    CScopedLock lock(&m_lock);
    if (!soap_valid_socket(socket) && m_allowed) return socket;
    if (soap_valid_socket(socket))
        ::ulmarsh::CLogMessage(m_log.GetLogger(), ulmarsh::LOG_ASSERT, __FILE__, __LINE__)
            .WriteIf(!soap_valid_socket(m_socket), "Текущий перехваченный сокет еще не был закрыт");
    if (m_allowed) {
        HOOK_LOG(ulmarsh::LOG_INF, "Создан новый сокет %X", static_cast<unsigned>(socket));
        m_socket = socket;
        return socket;
    }
    HOOK_LOG(ulmarsh::LOG_INF, "Новый сокет  %X будет удален - так как подключения запрещены",
             static_cast<unsigned>(socket));
    // The TLS session goes first and without a close_notify: nothing may
    // use the descriptor after it is closed.
    if (m_soap.ssl != nullptr) {
        SSL_free(m_soap.ssl);
        m_soap.ssl = nullptr;
    }
    if (soap_valid_socket(socket)) ::close(socket);
    m_socket = SOAP_INVALID_SOCKET;
    m_soap.socket = SOAP_INVALID_SOCKET;
    soap_set_receiver_error(&m_soap, "Подключения запрещены", nullptr, SOAP_TCP_ERROR);
    return SOAP_INVALID_SOCKET;
}

int CConnectionHooks::OnDisconnect()
{
    const SOAP_SOCKET socket = m_soap.socket;
    HOOK_TRACE(trace, "Отключение от ПЦ");
    if (!soap_valid_socket(socket)) HOOK_LOG(ulmarsh::LOG_INF, "Подключение уже закрыто");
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
    if (socket == m_socket) m_socket = SOAP_INVALID_SOCKET;
    // A cut from another thread must never name a closed descriptor.
    if (socket == m_soap.socket) m_soap.socket = SOAP_INVALID_SOCKET;
    return m_savedCloseSocket(&m_soap, socket);
}

int CConnectionHooks::DisableConnections()
{
    std::lock_guard<std::mutex> watch(m_watchLock);
    CScopedLock lock(&m_lock);
    m_allowed = false;
    ShutDownSocket();
    // The open step may make its socket only after this look: the watcher
    // keeps cutting until the call gives up.
    if (m_exchange) {
        m_deadline = std::chrono::steady_clock::now() + kRecut;
        m_watchWake.notify_one();
    }
    HOOK_LOG(ulmarsh::LOG_INF, "TCP подключения запрещены");
    return 0;
}

void CConnectionHooks::ShutDownSocket()
{
    const SOAP_SOCKET socket = soap_valid_socket(m_socket) ? m_socket : m_soap.socket;
    if (soap_valid_socket(socket) && m_soap.fshutdownsocket != nullptr) {
        HOOK_LOG(ulmarsh::LOG_INF, "shutdownsocket %X", static_cast<unsigned>(socket));
        m_soap.fshutdownsocket(&m_soap, socket, SHUT_RDWR);
    }
}

void CConnectionHooks::BeginExchange(std::chrono::microseconds limit)
{
    std::lock_guard<std::mutex> watch(m_watchLock);
    m_exchange = true;
    m_cut = false;
    m_deadline =
        limit.count() > 0 ? std::chrono::steady_clock::now() + limit : std::chrono::steady_clock::time_point::max();
    if (!m_watcher.joinable()) m_watcher = std::thread(&CConnectionHooks::WatchExchanges, this);
    m_watchWake.notify_one();
}

void CConnectionHooks::EndExchange()
{
    std::lock_guard<std::mutex> watch(m_watchLock);
    m_exchange = false;
}

std::chrono::microseconds CConnectionHooks::ExchangeLimit(const struct soap& soap)
{
    if (soap.connect_timeout == 0 || soap.send_timeout == 0 || soap.recv_timeout == 0)
        return std::chrono::microseconds(0);
    return LimitOf(soap.connect_timeout) + std::max(LimitOf(soap.send_timeout), LimitOf(soap.recv_timeout));
}

void CConnectionHooks::WatchExchanges()
{
    std::unique_lock<std::mutex> watch(m_watchLock);
    while (!m_quit) {
        if (!m_exchange) {
            m_watchWake.wait(watch);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_deadline == std::chrono::steady_clock::time_point::max()) {
            m_watchWake.wait(watch);
            continue;
        }
        if (now < m_deadline) {
            m_watchWake.wait_until(watch, m_deadline);
            continue;
        }
        CScopedLock lock(&m_lock);
        if (!m_cut && m_allowed)
            HOOK_LOG(ulmarsh::LOG_WAR, "Истек лимит времени обмена с ПЦ - подключение прерывается");
        m_cut = true;
        ShutDownSocket();
        m_deadline = now + kRecut;
    }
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
