/*
 * Serves connections one after another on a single thread: it accepts, copies the current reply,
 * reads the request, sends the copy and closes. The mutex covers the reply and the busy flag,
 * through which the test's thread sets answers and waits for a hang-up. Destruction ends the
 * thread before it closes the listening socket.
 */
#include "ReplyPeer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace test_support {

namespace {

// Reads the request's header and as much body as its Content-Length says;
// 5 s of silence or the client's end cut it short.
void ReadRequest(int connection)
{
    std::string request;
    size_t expected = std::string::npos;
    char buffer[4096];
    for (;;) {
        const size_t header = request.find("\r\n\r\n");
        if (header != std::string::npos && expected == std::string::npos) {
            const size_t field = request.find("Content-Length:");
            // A header ending at 60 with a Content-Length of 20 gives 60 + 4 + 20 = 84 bytes.
            // Without the field, find gives npos, which is not below header, so the body counts as
            // empty.
            expected = header + 4 + (field < header ? std::strtoul(request.c_str() + field + 15, nullptr, 10) : 0);
        }
        if (expected != std::string::npos && request.size() >= expected) return;
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) return;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

CReplyPeer::CReplyPeer()
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

CReplyPeer::~CReplyPeer()
{
    // Set before the shutdown, so that Serve, when its accept fails, returns instead of trying
    // again.
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);  // ends the accept
    m_thread.join();
    close(m_listener);
}

std::string CReplyPeer::Endpoint() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void CReplyPeer::Answer(std::string reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = std::move(reply);
}

void CReplyPeer::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy; });
}

void CReplyPeer::Serve()
{
    for (;;) {
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0) {
            if (m_stopping) return;
            continue;
        }
        std::string reply;
        {
            // Busy is set before any byte goes out, so a client that has its answer cannot find
            // the peer idle too early.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = true;
            reply = m_reply;
        }
        ReadRequest(connection);
        for (size_t sent = 0; sent < reply.size();) {
            // Without MSG_NOSIGNAL a client that hung up early would raise SIGPIPE, which by
            // default ends the process.
            const ssize_t n = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        close(connection);
        {
            // Cleared after the close, so WaitIdle returns with the connection already hung up.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

}  // namespace test_support
