// CConnectionHooks: the client's grip on its SOAP context's connections, so
// that another thread can cut a running call and refuse new connections.
#pragma once

#include "common/linux/Mutex.h"
#include "log_client.h"

#include <stdsoap2.h>

namespace loyalty {

// Replaces the context's open, disconnect and socket-close hooks for its
// lifetime (and takes the context's user pointer to find itself); the
// destructor puts the runtime's own back. gSOAP 2.8.124 has no hook through
// which it creates sockets and its open step does the TCP connect and the
// TLS handshake, so the socket is recorded (or refused) when the open step
// returns it: a connect in progress is cut only when it ends, within the
// context's connect_timeout. Log lines go to log's logger at INF.
class CConnectionHooks
{
public:
    CConnectionHooks(struct soap& soap, const ulmarsh::CLogClient& log);
    ~CConnectionHooks();
    CConnectionHooks(const CConnectionHooks&) = delete;
    CConnectionHooks& operator=(const CConnectionHooks&) = delete;

    // Refuses new connections and shuts the current socket down in both
    // directions, so a send or receive of a running call fails at once; the
    // call's own thread closes the socket. Logs "shutdownsocket %X" (when a
    // socket is recorded) and "TCP подключения запрещены". Returns 0.
    int DisableConnections();
    // Allows connections again; logs "TCP подключения разрешены". Returns 0.
    int EnableConnections();
    bool ConnectionsAllowed();

private:
    static SOAP_SOCKET Open(struct soap* soap, const char* endpoint, const char* host, int port);
    static int Disconnect(struct soap* soap);
    static int CloseSocket(struct soap* soap, SOAP_SOCKET socket);

    SOAP_SOCKET OnOpen(const char* endpoint, const char* host, int port);
    int OnDisconnect();
    int OnSocketClosed(SOAP_SOCKET socket);
    // Records a socket the open step made, or closes it with its TLS
    // session while connections are refused; the socket, or -1.
    SOAP_SOCKET OnSocketCreated(SOAP_SOCKET socket);

    struct soap& m_soap;
    const ulmarsh::CLogClient& m_log;
    CMutex m_lock;  // guards the two below; orders the hooks against Disable/Enable
    SOAP_SOCKET m_socket;
    bool m_allowed;
    void* m_savedUser;
    SOAP_SOCKET (*m_savedOpen)(struct soap*, const char*, const char*, int);
    int (*m_savedDisconnect)(struct soap*);
    int (*m_savedCloseSocket)(struct soap*, SOAP_SOCKET);
};

}  // namespace loyalty
