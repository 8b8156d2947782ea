#include "TricklingPeer.h"

#include "Loopback.h"

#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace qor_test {

namespace {

using namespace std::chrono_literals;

// A TLS handshake record announcing 16 KiB of body, which never comes whole.
const unsigned char kRecordHeader[] = {0x16, 0x03, 0x03, 0x40, 0x00};
const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 1000000\r\n\r\n";

// The kernel's receive buffer of the peer's connections: small, so that each
// read lets the client send on.
constexpr int kReceiveBuffer = 8 * 1024;

}  // namespace

TricklingPeer::TricklingPeer(Step step, std::string keyFile) : step_(step), keyFile_(std::move(keyFile))
{
    int port = 0;
    listener_ = ListenOnLoopback(port);
    // Before any connection comes: the connections take it over.
    if (listener_ < 0 || setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer) != 0)
        return;
    port_ = port;
    server_ = std::thread(&TricklingPeer::Serve, this);
}

TricklingPeer::~TricklingPeer()
{
    stopping_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    }
    if (server_.joinable()) server_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string TricklingPeer::Endpoint() const
{
    return LoopbackEndpoint(port_);
}

void TricklingPeer::Serve()
{
    // The client closes its end whenever its bound cuts the exchange: a write
    // of the handshake or the answer after that must fail, not end the test
    // program. A SIGPIPE held for this thread goes with it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stopping_) {
        const int connection = AcceptWithinATenth(listener_);
        if (connection < 0) continue;
        bool serve;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            serve = !stopping_;
            connection_ = serve ? connection : -1;
        }
        if (serve) Trickle(connection);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connection_ = -1;
        }
        ::close(connection);
    }
}

void TricklingPeer::Trickle(int connection)
{
    if (step_ == Step::Handshake) {
        if (::send(connection, kRecordHeader, sizeof kRecordHeader, MSG_NOSIGNAL) < 0) return;
        const unsigned char zero = 0;
        while (!stopping_ && ::send(connection, &zero, 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(50ms);
        return;
    }
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    if (!context || SSL_CTX_use_certificate_chain_file(context.get(), keyFile_.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), keyFile_.c_str(), SSL_FILETYPE_PEM) != 1)
        return;
    const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), &SSL_free);
    if (!tls || SSL_set_fd(tls.get(), connection) != 1 || SSL_accept(tls.get()) != 1) return;
    handshaken_ = true;
    if (step_ == Step::Send) {
        char request[16 * 1024];
        while (!stopping_ && SSL_read(tls.get(), request, sizeof request) > 0) std::this_thread::sleep_for(10ms);
        return;
    }
    // The answer's head, then blanks of its body.
    for (size_t sent = 0; !stopping_; ++sent) {
        const char byte = sent < sizeof kAnswer - 1 ? kAnswer[sent] : ' ';
        if (SSL_write(tls.get(), &byte, 1) != 1) return;
        std::this_thread::sleep_for(50ms);
    }
}

}  // namespace qor_test
