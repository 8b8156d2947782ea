// A loopback listener in an HTTP proxy's place: it records the first
// request it is sent (the CONNECT with its headers) and hangs up.
#pragma once

#include <string>
#include <thread>

namespace qor_test {

class ProxyRecorder
{
public:
    ProxyRecorder();
    ~ProxyRecorder();
    ProxyRecorder(const ProxyRecorder&) = delete;
    ProxyRecorder& operator=(const ProxyRecorder&) = delete;

    int Port() const { return port_; }
    // Waits for the connection's end (at most 5 s of silence).
    const std::string& Request();

    // The value of a "Proxy-Authorization: Basic" header for user and password.
    static std::string BasicCredential(const std::string& user, const std::string& password);

private:
    int listener_;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};

}  // namespace qor_test
