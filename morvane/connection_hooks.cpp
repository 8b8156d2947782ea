#include "connection_hooks.h"

#include "common/linux/ScopedLock.h"
#include "common/system_text.h"
#include "func_trace.h"
#include "name_lookup.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// While it lives, the TLS handshakes of this thread on context ask for the
// server `name` (SNI), whatever address the runtime was told to connect
// to: the runtime names that address just before the handshake, and the
// context's information callback (chained to the one it replaces) is the
// one place left to put the name back.
class CServerName
{
public:
    CServerName(SSL_CTX* context, const char* name) : m_context(context)
    {
        if (m_context == nullptr) return;
        t_name = name;
        t_chained = SSL_CTX_get_info_callback(m_context);
        SSL_CTX_set_info_callback(m_context, &AskForName);
    }
    ~CServerName()
    {
        if (m_context == nullptr) return;
        SSL_CTX_set_info_callback(m_context, t_chained);
        t_name = nullptr;
        t_chained = nullptr;
    }
    CServerName(const CServerName&) = delete;
    CServerName& operator=(const CServerName&) = delete;

private:
    static void AskForName(const SSL* ssl, int where, int result)
    {
        if ((where & SSL_CB_HANDSHAKE_START) != 0 && t_name != nullptr)
            SSL_set_tlsext_host_name(const_cast<SSL*>(ssl), t_name);
        if (t_chained != nullptr) t_chained(ssl, where, result);
    }

    SSL_CTX* m_context;
    static thread_local const char* t_name;
    static thread_local void (*t_chained)(const SSL*, int, int);
};

thread_local const char* CServerName::t_name = nullptr;
thread_local void (*CServerName::t_chained)(const SSL*, int, int) = nullptr;

// Whether the server's certificate names `name`, as the runtime's own check
// takes it: its subject's common name counts too.
bool Certifies(SSL* ssl, const char* name)
{
    X509* certificate = SSL_get1_peer_certificate(ssl);
    const bool named = certificate != nullptr &&
                       X509_check_host(certificate, name, 0, X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT, nullptr) == 1;
    X509_free(certificate);
    return named;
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
        m_step = Step::Connect;
    }
    SOAP_SOCKET socket = OnSocketCreated(Connect(endpoint, host, port));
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

SOAP_SOCKET CConnectionHooks::Connect(const char* endpoint, const char* host, int port)
{
    const bool viaProxy = m_soap.proxy_host != nullptr;
    const char* name = viaProxy ? m_soap.proxy_host : host;
    if (CNameLookup::IsAddress(name)) return m_savedOpen(&m_soap, endpoint, host, port);
    CNameLookup lookup(name, viaProxy ? m_soap.proxy_port : port);
    const int found = lookup.Wait([this] { return Cut(); });
    // Past the bound: the connect step's time-out (when connections were
    // refused meanwhile, OnSocketCreated gives the refusal instead).
    if (found == CNameLookup::kStopped) {
        TimeOut(Step::Connect);
        return SOAP_INVALID_SOCKET;
    }
    if (found != 0) {
        // The context keeps the fault's text by its pointer: a copy of its own.
        soap_set_receiver_error(&m_soap, soap_strdup(&m_soap, GaiErrorText(found).c_str()),
                                "getaddrinfo failed in tcp_connect()", SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    // Each address in turn while none can be connected to.
    SOAP_SOCKET socket = SOAP_INVALID_SOCKET;
    for (const addrinfo* entry = lookup.Addresses(); entry != nullptr; entry = entry->ai_next) {
        char address[NI_MAXHOST];
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, address, static_cast<socklen_t>(sizeof address), nullptr, 0,
                        NI_NUMERICHOST) != 0)
            continue;
        if (viaProxy) {
            const char* proxy = m_soap.proxy_host;
            m_soap.proxy_host = address;
            socket = m_savedOpen(&m_soap, endpoint, host, port);
            m_soap.proxy_host = proxy;
        } else {
            socket = ConnectAt(address, endpoint, host, port);
        }
        if (soap_valid_socket(socket) || m_soap.error != SOAP_TCP_ERROR || Cut()) break;
    }
    return socket;
}

SOAP_SOCKET CConnectionHooks::ConnectAt(const char* address, const char* endpoint, const char* name, int port)
{
    // The runtime takes the host it connects to for the server's name in the
    // handshake, in the session it resumes and in its certificate check.
    const unsigned short flags = m_soap.ssl_flags;
    const bool checkName =
        (flags & SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION) != 0 && (flags & SOAP_SSL_SKIP_HOST_CHECK) == 0;
    m_soap.ssl_flags = static_cast<unsigned short>(flags | SOAP_SSL_SKIP_HOST_CHECK);
    // The session was kept under the name of the endpoint. A numeric
    // address always fits; the copy is cut and ended all the same.
    if (m_soap.session != nullptr && std::strcmp(m_soap.session_host, name) == 0)
        std::snprintf(m_soap.session_host, sizeof m_soap.session_host, "%s", address);
    SOAP_SOCKET socket;
    {
        const CServerName serverName(m_soap.ctx, name);
        socket = m_savedOpen(&m_soap, endpoint, address, port);
    }
    m_soap.ssl_flags = flags;
    if (soap_valid_socket(socket) && checkName && m_soap.ssl != nullptr && !Certifies(m_soap.ssl, name)) {
        ForgetTlsSession();
        m_soap.fclosesocket(&m_soap, socket);
        soap_set_sender_error(&m_soap, "SSL/TLS error", "SSL/TLS certificate host name mismatch in tcp_connect()",
                              SOAP_SSL_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    return socket;
}

bool CConnectionHooks::Cut()
{
    std::lock_guard<std::mutex> watch(m_watchLock);
    CScopedLock lock(&m_lock);
    return m_cut || !m_allowed;
}

void CConnectionHooks::ForgetTlsSession()
{
    if (m_soap.ssl == nullptr) return;
    SSL_free(m_soap.ssl);
    m_soap.ssl = nullptr;
}

SOAP_SOCKET CConnectionHooks::OnSocketCreated(SOAP_SOCKET socket)
{
    CScopedLock lock(&m_lock);
    m_step = Step::Transfer;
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
    // The TLS session goes first: nothing may use the descriptor after it
    // is closed.
    ForgetTlsSession();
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
    m_overdue = false;
    m_deadline =
        limit.count() > 0 ? std::chrono::steady_clock::now() + limit : std::chrono::steady_clock::time_point::max();
    if (!m_watcher.joinable()) m_watcher = std::thread(&CConnectionHooks::WatchExchanges, this);
    // Woken only when it would sleep past the bound: on a kept connection
    // the watcher wakes once a bound, not once a call.
    if (m_deadline < m_watchUntil) m_watchWake.notify_one();
}

void CConnectionHooks::EndExchange()
{
    std::lock_guard<std::mutex> watch(m_watchLock);
    m_exchange = false;
}

int CConnectionHooks::ErrorOfExchange(int soapError)
{
    std::lock_guard<std::mutex> watch(m_watchLock);
    return soapError == SOAP_OK || !m_overdue ? soapError : TimeOut(m_overdueStep);
}

int CConnectionHooks::TimeOut(Step step)
{
    switch (step) {
        case Step::Connect:
            return soap_set_receiver_error(&m_soap, "Timeout", "connect failed in tcp_connect()", SOAP_TCP_ERROR);
        case Step::Handshake:
            return soap_set_receiver_error(&m_soap, "Timeout", "SSL_connect() failed in tcp_connect()", SOAP_TCP_ERROR);
        case Step::Transfer:
            break;
    }
    return SOAP_EOF;
}

CConnectionHooks::Step CConnectionHooks::StepNow() const
{
    if (m_step != Step::Connect) return m_step;
    // The open step's socket is connected once it has a peer.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return soap_valid_socket(m_soap.socket) &&
                   getpeername(m_soap.socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0
               ? Step::Handshake
               : Step::Connect;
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
        const auto now = std::chrono::steady_clock::now();
        if (!m_exchange || m_deadline == std::chrono::steady_clock::time_point::max()) {
            m_watchUntil = std::chrono::steady_clock::time_point::max();
            m_watchWake.wait(watch);
            continue;
        }
        if (now < m_deadline) {
            m_watchUntil = m_deadline;
            m_watchWake.wait_until(watch, m_deadline);
            continue;
        }
        CScopedLock lock(&m_lock);
        if (!m_cut && m_allowed) {
            HOOK_LOG(ulmarsh::LOG_WAR, "Истек лимит времени обмена с ПЦ - подключение прерывается");
            m_overdue = true;
            m_overdueStep = StepNow();
        }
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
