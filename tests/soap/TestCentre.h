// A processing centre on 127.0.0.1 for tests: the service generated from the
// same schema as the client, over HTTPS with a required client certificate,
// answering each operation from a script and recording what it was sent.
#pragma once

#include "CentreCall.h"
#include "CentreReply.h"
#include "support/ProcessState.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor_test {

class CentreService;

class TestCentre
{
public:
    struct Certificates
    {
        std::string keyFile;      // PEM: the server's private key and certificate
        std::string keyPassword;  // of keyFile; empty: not encrypted
        std::string caFile;       // PEM: the CA that issues accepted client certificates
    };

    // The TLS versions the centre speaks: Any is 1.2 and later; UpTo1_1 is
    // an outdated peer that offers nothing newer than TLS 1.1.
    enum class Tls
    {
        Any,
        V1_2,
        V1_3,
        UpTo1_1
    };

    explicit TestCentre(Certificates certificates);
    ~TestCentre();  // stops the centre
    TestCentre(const TestCentre&) = delete;
    TestCentre& operator=(const TestCentre&) = delete;

    // Before Start: the centre resumes the TLS sessions of returning clients
    // (without a session context every handshake is a full one).
    void ResumeSessions() { resumeSessions_ = true; }
    // Listens on 127.0.0.1 at `port` (0: an ephemeral one) and serves every
    // connection in a thread of its own, speaking only the `tls` version when
    // one is given. False, with Error() set, when the certificates or the
    // port cannot be used.
    bool Start(int port = 0, Tls tls = Tls::Any);
    // Closes the listener and every open connection and waits for the
    // threads; bounded by the sockets' time limits.
    void Stop();

    int Port() const { return port_; }
    const std::string& Error() const { return error_; }
    std::string Endpoint() const;  // the service's HTTPS address
    std::string PingUrl() const;   // the light echo's address ("/ping.html")

    // Every later call of `operation` (for example "authPoints") is answered
    // by `reply`. False for a name that is not one of the seventeen operations.
    bool Script(const std::string& operation, CentreReply reply);
    // The next call of `operation` is answered by `reply`, ahead of its
    // script; queued replies go in order, one call each. False as Script.
    bool Queue(const std::string& operation, CentreReply reply);
    // Every later GET of "/ping.html" is answered by `reply`: its delay,
    // dropped connection and HTTP status apply; otherwise a small HTML page.
    void ScriptPing(CentreReply reply);
    void ClearScripts();  // the queues and the ping's script too

    // Replies with `hold` set wait, after their delay, until Release.
    // WaitHeld waits up to `timeout` until at least `count` replies wait;
    // Release lets every waiting reply go. A centre that stops drops them.
    bool WaitHeld(int count, std::chrono::milliseconds timeout) const;
    void Release();
    int HeldCount() const;

    // The calls received so far, oldest first. Their requests stay valid
    // until ClearCalls or the centre's end.
    std::vector<CentreCall> Calls() const;
    void ClearCalls();
    // GETs of "/ping.html" received so far, counted before they are answered.
    int PingCount() const { return pings_; }

    // Each connection accepted from now on is closed by the centre after
    // `requests` requests; 0 keeps it open for as long as the client does.
    // Until this is called, the runtime's limit of 100 holds.
    void CloseAfter(int requests) { requestsPerConnection_ = requests; }
    // TLS handshakes completed so far, and how many of them resumed an
    // earlier session; counted before the connection's first request is read.
    int Handshakes() const { return handshakes_; }
    int ResumedHandshakes() const { return resumed_; }

    // The seventeen operation names, in the proxy's order.
    static const std::vector<std::string>& Operations();

private:
    friend class CentreService;
    struct Connection;

    CentreReply ReplyFor(const std::string& operation);
    // Waits until Release; false when the centre stops meanwhile.
    bool Hold();
    CentreReply PingReply() const;
    // Stores a call; `decode` copies the request into the centre's store.
    template <class Decode>
    void Record(const std::string& operation, const char* soapAction, Decode decode);
    // Waits `delay`; false when the centre stops meanwhile.
    bool Pause(std::chrono::milliseconds delay);
    void CountPing() { ++pings_; }

    void AcceptLoop();
    void ReapConnections(bool all);

    Certificates certificates_;
    struct soap* listener_ = nullptr;
    int port_ = 0;
    std::string error_;
    bool resumeSessions_ = false;
    // Held from Start to Stop: TLS writes go through OpenSSL's plain write(),
    // and a peer that has gone would otherwise kill the whole process,
    // clients in it included.
    std::unique_ptr<test_support::CSigpipeIgnored> sigpipeIgnored_;
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> pings_{0};
    std::atomic<int> requestsPerConnection_{-1};  // -1: the runtime's limit holds
    std::atomic<int> handshakes_{0};
    std::atomic<int> resumed_{0};

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable stopped_;
    std::map<std::string, CentreReply> scripts_;
    std::map<std::string, std::deque<CentreReply>> queues_;
    mutable std::condition_variable heldChanged_;
    int held_ = 0;
    unsigned releases_ = 0;
    CentreReply ping_;
    std::vector<CentreCall> calls_;
    struct soap* store_ = nullptr;  // holds the recorded requests
    std::vector<std::unique_ptr<Connection>> connections_;
};

template <class Decode>
void TestCentre::Record(const std::string& operation, const char* soapAction, Decode decode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(CentreCall{operation, soapAction ? soapAction : "", decode(store_)});
}

}  // namespace qor_test
