// A peer on 127.0.0.1 that accepts every connection and then never answers,
// as a hung balancer or a wrong service on the port looks to a client.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor_test {

class SilentPeer
{
public:
    // Listens at `port` (0: an ephemeral one); Port() is 0 when it cannot.
    explicit SilentPeer(int port = 0);
    ~SilentPeer();  // closes the listener and every connection it holds
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int Port() const { return port_; }
    // The centre's service address and light echo address on this peer.
    std::string Endpoint() const;
    std::string PingUrl() const;

    // Waits up to `timeout` until at least `count` connections were accepted.
    bool WaitAccepted(int count, std::chrono::milliseconds timeout) const;

private:
    void AcceptLoop();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;  // guards the two below
    mutable std::condition_variable acceptedChanged_;
    std::vector<int> connections_;
};

}  // namespace qor_test
