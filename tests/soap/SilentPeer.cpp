/*
 * Runs one thread that accepts connections and keeps their descriptors without reading or writing,
 * so a client connects but its TLS handshake gets no answer. The connection list is shared with
 * waiting tests under a mutex.
 */
#include "SilentPeer.h"

#include "Loopback.h"

#include <unistd.h>

namespace qor_test {

SilentPeer::SilentPeer(int port)
{
    listener_ = ListenOnLoopback(port);
    if (listener_ < 0) return;
    port_ = port;
    acceptor_ = std::thread(&SilentPeer::AcceptLoop, this);
}

SilentPeer::~SilentPeer()
{
    stopping_ = true;
    // The join comes before the closes: afterwards no thread polls listener_ or adds to
    // connections_, so both can be used here without the mutex.
    if (acceptor_.joinable()) acceptor_.join();
    for (int connection : connections_) ::close(connection);
    if (listener_ >= 0) ::close(listener_);
}

std::string SilentPeer::Endpoint() const
{
    return LoopbackEndpoint(port_);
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
        const int connection = AcceptWithinATenth(listener_);
        if (connection < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(connection);
        acceptedChanged_.notify_all();
    }
}

}  // namespace qor_test
