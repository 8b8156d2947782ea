#include "SilentPeer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor_test {

SilentPeer::SilentPeer(int port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread(&SilentPeer::AcceptLoop, this);
}

SilentPeer::~SilentPeer()
{
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (int connection : connections_) ::close(connection);
    if (listener_ >= 0) ::close(listener_);
}

std::string SilentPeer::Endpoint() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/axis/services/DORVOLoyaltyPCPoints_SoapPort";
}

std::string SilentPeer::PingUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/ping.html";
}

bool SilentPeer::WaitAccepted(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return acceptedChanged_.wait_for(lock, timeout, [&] { return static_cast<int>(connections_.size()) >= count; });
}

void SilentPeer::AcceptLoop()
{
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;  // checks the stop flag every tenth of a second
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(connection);
        acceptedChanged_.notify_all();
    }
}

}  // namespace qor_test
