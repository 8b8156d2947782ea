/*
 * Accepts one loopback connection on a background thread and collects its bytes until the blank
 * line that ends the HTTP headers. Joining that thread hands the text over, so Request needs no
 * lock.
 */
#include "ProxyRecorder.h"

#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor_test {

ProxyRecorder::ProxyRecorder()
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system pick a free one; getsockname then tells which.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        // Limits each recv, not the whole exchange.
        timeval limit{5, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[1024];
        ssize_t n;
        while (request_.find("\r\n\r\n") == std::string::npos && (n = recv(connection, buffer, sizeof buffer, 0)) > 0)
            request_.append(buffer, static_cast<size_t>(n));
        close(connection);
    });
}

ProxyRecorder::~ProxyRecorder()
{
    // Wakes a thread still blocked in accept, so the join below can finish.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
}

const std::string& ProxyRecorder::Request()
{
    if (thread_.joinable()) thread_.join();
    return request_;
}

std::string ProxyRecorder::BasicCredential(const std::string& user, const std::string& password)
{
    const std::string plain = user + ":" + password;
    // Four characters per started group of three bytes, plus the terminating NUL: "a:b" needs 4 *
    // 1 + 1 = 5, cut back to 4 below.
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&encoded[0]),
                        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    encoded.resize(static_cast<size_t>(length));
    return encoded;
}

}  // namespace qor_test
