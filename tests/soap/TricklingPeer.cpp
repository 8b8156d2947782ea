#include "TricklingPeer.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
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
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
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
    return "https://127.0.0.1:" + std::to_string(port_) + "/axis/services/DORVOLoyaltyPCPoints_SoapPort";
}

void TricklingPeer::Serve()
{
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;  // checks the stop flag every tenth of a second
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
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
