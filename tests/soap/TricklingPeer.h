// A peer on 127.0.0.1 in the centre's place that keeps one step of the
// client's exchange going without end, a little at a time, so that no
// single wait of the client lasts long and only the bound of the whole
// exchange can end it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace qor_test {

class TricklingPeer
{
public:
    // The client's step that the peer holds.
    enum class Step
    {
        Handshake,  // a TLS record header, then a byte of its body every 50 ms
        Send,       // the handshake done, the request read 16 KiB every 10 ms
        Receive     // the handshake done, the answer written a byte every 50 ms
    };

    // keyFile: PEM with the key and certificate the peer shows once its
    // handshake goes through. Port() is 0 when the peer cannot listen.
    TricklingPeer(Step step, std::string keyFile);
    ~TricklingPeer();  // stops trickling and closes every connection
    TricklingPeer(const TricklingPeer&) = delete;
    TricklingPeer& operator=(const TricklingPeer&) = delete;

    int Port() const { return port_; }
    std::string Endpoint() const;  // the service's HTTPS address
    // Whether a TLS handshake went through, so that the step after it began.
    bool Handshaken() const { return handshaken_; }

private:
    void Serve();
    void Trickle(int connection);

    const Step step_;
    const std::string keyFile_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> handshaken_{false};
    std::mutex mutex_;     // guards the one below
    int connection_ = -1;  // the one being served, shut down to stop
    std::thread server_;
};

}  // namespace qor_test
