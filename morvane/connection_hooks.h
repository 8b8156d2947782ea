// CConnectionHooks: the client's grip on its SOAP context's connections, so
// that another thread can cut a running call and refuse new connections.
#pragma once

#include "common/linux/Mutex.h"
#include "log_client.h"

#include <stdsoap2.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace loyalty {

// Replaces the context's open, disconnect and socket-close hooks for its
// lifetime (and takes the context's user pointer to find itself); the
// destructor puts the runtime's own back. gSOAP 2.8.124 has no hook through
// which it creates sockets and its open step does the TCP connect and the
// TLS handshake, so the socket is recorded when the open step returns it;
// while the open step runs, the socket it connects is the context's own
// (the runtime stores it there at once and closes it only through the
// socket-close hook), and that is the one a cut shuts down. While
// connections are refused the open step is not even started. Log lines go
// to log's logger at INF.
//
// The runtime looks the centre's (or the proxy's) name up itself, where no
// cut reaches: the open step looks a name up here, within the exchange's
// bound and stopped by a cut, and the runtime connects to the address found
// (an address written out is not looked up). The name still names the
// server in the TLS handshake and in the resumed session, and the server's
// certificate is checked against it.
//
// The runtime's time limits count per wait (one connect, one read, one
// write), so a peer that trickles its answer holds a call without end.
// BeginExchange bounds the whole exchange: a watcher thread (started with
// the first exchange) shuts the socket down when the limit passes, in
// whatever phase the call is, and again until the call gives up.
class CConnectionHooks
{
public:
    CConnectionHooks(struct soap& soap, const ulmarsh::CLogClient& log);
    ~CConnectionHooks();
    CConnectionHooks(const CConnectionHooks&) = delete;
    CConnectionHooks& operator=(const CConnectionHooks&) = delete;

    // Refuses new connections and shuts the current socket down in both
    // directions, so a connect, handshake, send or receive of a running call
    // fails at once; the call's own thread closes the socket. Logs
    // "shutdownsocket %X" (when there is a socket) and "TCP подключения
    // запрещены". Returns 0.
    int DisableConnections();
    // Allows connections again; logs "TCP подключения разрешены". Returns 0.
    int EnableConnections();
    bool ConnectionsAllowed();

    // An exchange starts on this thread; it may last `limit` (zero or less:
    // no limit of its own). Ends with EndExchange.
    void BeginExchange(std::chrono::microseconds limit);
    void EndExchange();
    // The gSOAP error to report of the last exchange, which ended with
    // soapError: when its bound cut it, the runtime's own time-out of the
    // step it was in (connect or handshake: SOAP_TCP_ERROR with the
    // runtime's fault; send or receive: SOAP_EOF), whatever error the cut
    // caused (a handshake cut short fails as a TLS error, for example); else
    // soapError.
    int ErrorOfExchange(int soapError);

    // The limit of one exchange under the context's settings: the connect
    // limit plus the longer of the send and receive limits (positive:
    // seconds, negative: microseconds); zero when either part has none.
    static std::chrono::microseconds ExchangeLimit(const struct soap& soap);

private:
    // Where an exchange is: its open step (the lookup and TCP connect, or
    // the TLS handshake once connected) or past it.
    enum class Step
    {
        Connect,
        Handshake,
        Transfer
    };

    void WatchExchanges();
    // The step of the running exchange. Under m_lock.
    Step StepNow() const;
    // Whether connections are refused or the exchange's bound has passed.
    bool Cut();
    // Sets the runtime's own time-out of step, with the fault the runtime
    // gives it, on the context; its gSOAP error.
    int TimeOut(Step step);
    // The runtime's open step for host:port, a name being looked up first.
    SOAP_SOCKET Connect(const char* endpoint, const char* host, int port);
    // The runtime's open step to the server `name` at address.
    SOAP_SOCKET ConnectAt(const char* address, const char* endpoint, const char* name, int port);
    // Frees the TLS session of a connection nothing may use any more,
    // without a close_notify.
    void ForgetTlsSession();
    // Shuts down the recorded socket or, while the open step runs, the one
    // it connects. Under m_lock.
    void ShutDownSocket();
    static SOAP_SOCKET Open(struct soap* soap, const char* endpoint, const char* host, int port);
    static int Disconnect(struct soap* soap);
    static int CloseSocket(struct soap* soap, SOAP_SOCKET socket);

    SOAP_SOCKET OnOpen(const char* endpoint, const char* host, int port);
    int OnDisconnect();
    int OnSocketClosed(SOAP_SOCKET socket);
    // Records a socket the open step made, or closes it with its TLS
    // session while connections are refused; the socket, or -1. Ends the
    // open step.
    SOAP_SOCKET OnSocketCreated(SOAP_SOCKET socket);

    struct soap& m_soap;
    const ulmarsh::CLogClient& m_log;
    CMutex m_lock;  // guards the three below; orders the hooks against Disable/Enable
    SOAP_SOCKET m_socket;
    bool m_allowed;
    Step m_step = Step::Transfer;  // Connect while the open step runs
    void* m_savedUser;
    SOAP_SOCKET (*m_savedOpen)(struct soap*, const char*, const char*, int);
    int (*m_savedDisconnect)(struct soap*);
    int (*m_savedCloseSocket)(struct soap*, SOAP_SOCKET);

    // Taken before m_lock where both are held.
    std::mutex m_watchLock;  // guards the eight below
    std::condition_variable m_watchWake;
    bool m_exchange = false;              // an exchange runs
    bool m_cut = false;                   // the running exchange was cut
    bool m_overdue = false;               // by its bound, first
    Step m_overdueStep = Step::Transfer;  // where the bound found it
    bool m_quit = false;
    // When the running exchange is cut; max(): not before it ends.
    std::chrono::steady_clock::time_point m_deadline;
    // Until when the watcher sleeps; max(): until it is woken. An exchange
    // whose bound falls later need not wake it: it looks again then.
    std::chrono::steady_clock::time_point m_watchUntil = std::chrono::steady_clock::time_point::max();
    std::thread m_watcher;
};

}  // namespace loyalty
