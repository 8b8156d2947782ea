/*
 * Runs a gSOAP HTTPS server on threads inside the test process. One thread accepts connections and
 * joins finished ones; each connection has its own service object and a thread that does the TLS
 * handshake and then serves requests. Those threads and the test share scripts, hold counters,
 * recorded calls and the connection list under one mutex. Stopping goes in a fixed order: set the
 * flag, wake waiting replies, join the acceptor, then end the connections.
 */
#include "TestCentre.h"

#include "CentreService.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace qor_test {

namespace {

// Socket time limits, so that no test can hang on a silent peer.
constexpr int kIoTimeoutSeconds = 5;
// 0.2 s: with no client arriving, AcceptLoop looks at stopping_ about five times a second, which
// limits how long Stop waits for it.
constexpr int kAcceptPollMicroseconds = 200000;

// Any version has TLS 1.2 as its floor, as in the client; an outdated peer
// needs security level 0 for OpenSSL 3 to offer TLS 1.1 at all.
bool LimitVersions(SSL_CTX* ctx, TestCentre::Tls tls)
{
    if (tls == TestCentre::Tls::Any) return SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1;
    if (tls != TestCentre::Tls::UpTo1_1) return true;  // the runtime's version flags hold
    SSL_CTX_set_security_level(ctx, 0);
    return SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION) == 1 &&
           SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION) == 1;
}

}  // namespace

// The thread uses this object through a raw pointer, so it must be joined before the object is
// destroyed; ReapConnections does that. The object stays at one heap address while its unique_ptr
// moves between lists.
struct TestCentre::Connection
{
    std::unique_ptr<CentreService> service;
    SOAP_SOCKET socket = SOAP_INVALID_SOCKET;
    std::thread thread;
    std::atomic<bool> done{false};
};

const std::vector<std::string>& TestCentre::Operations()
{
    static const std::vector<std::string> names = {
        "activate",     "linkCard",      "replaceCard",  "getInfo",   "getInfo2", "authPoints",
        "authGift",     "reverse",       "batchLoad",    "refund",    "echo",     "getAuthToken",
        "directPoints", "setCardholder", "getInfoDeals", "authDeals", "issueDeal"};
    return names;
}

// The store's copies are trees: without SOAP_XML_TREE a deep copy returns the
// earlier copy for a source address it met before, and the server's decoded
// requests are freed and their addresses reused call after call.
TestCentre::TestCentre(Certificates certificates)
    : certificates_(std::move(certificates)), store_(soap_new1(SOAP_C_UTFSTRING | SOAP_XML_TREE))
{
}

TestCentre::~TestCentre()
{
    // Stop comes first because connection threads may still be recording into store_.
    Stop();
    if (listener_) {
        soap_destroy(listener_);
        soap_end(listener_);
        soap_free(listener_);
    }
    soap_destroy(store_);
    soap_end(store_);
    soap_free(store_);
}

bool TestCentre::Start(int port, Tls tls)
{
    if (listener_) {
        error_ = "the centre is already started";
        return false;
    }
    // The TLS library's refusal names no file: a file it cannot read is named
    // here, with the system's reason.
    for (const std::string& file : {certificates_.keyFile, certificates_.caFile}) {
        if (!file.empty() && access(file.c_str(), R_OK) != 0) {
            error_ = "cannot read " + file + " (" + std::strerror(errno) + ")";
            return false;
        }
    }
    sigpipeIgnored_ = std::make_unique<test_support::CSigpipeIgnored>();
    listener_ = soap_new1(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    listener_->bind_flags = SO_REUSEADDR;
    // gSOAP reads a negative time limit as microseconds and a positive one as seconds.
    listener_->accept_timeout = -kAcceptPollMicroseconds;
    listener_->recv_timeout = kIoTimeoutSeconds;
    listener_->send_timeout = kIoTimeoutSeconds;
    listener_->fget = &CentreService::ServeGet;
    const char* password = certificates_.keyPassword.empty() ? nullptr : certificates_.keyPassword.c_str();
    // For Any this is 0, which names no version; LimitVersions then sets the floor on the finished
    // context.
    const unsigned short versions = tls == Tls::V1_2      ? SOAP_TLSv1_2
                                    : tls == Tls::V1_3    ? SOAP_TLSv1_3
                                    : tls == Tls::UpTo1_1 ? SOAP_TLSv1_0 | SOAP_TLSv1_1
                                                          : 0;
    // Client certificates are judged by the test CA alone: the system's
    // bundle would add nothing a test could sign, and its parse costs each
    // centre's start more than the rest of it.
    if (soap_ssl_server_context(listener_,
                                SOAP_SSL_REQUIRE_CLIENT_AUTHENTICATION | SOAP_SSL_NO_DEFAULT_CA_PATH | versions,
                                certificates_.keyFile.c_str(), password, certificates_.caFile.c_str(), nullptr, nullptr,
                                nullptr, resumeSessions_ ? "qor-test-centre" : nullptr) ||
        !LimitVersions(listener_->ctx, tls) || !soap_valid_socket(soap_bind(listener_, "127.0.0.1", port, 16))) {
        char text[1024];
        error_ = soap_sprint_fault(listener_, text, sizeof text);
        return false;
    }
    // Asks the system for the bound address, since a requested port of 0 says nothing about the
    // one chosen.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listener_->master, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    stopping_ = false;
    acceptor_ = std::thread(&TestCentre::AcceptLoop, this);
    return true;
}

void TestCentre::Stop()
{
    if (!acceptor_.joinable()) return;
    {
        // The flag is atomic, yet it changes under the mutex: a reply in Hold or Pause that had
        // just tested it could otherwise miss the notification and sleep on.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    acceptor_.join();
    // With the acceptor joined, no connection can be added after this sweep.
    ReapConnections(true);
    soap_closesock(listener_);
    if (soap_valid_socket(listener_->master)) {
        soap_closesocket(listener_->master);
        listener_->master = SOAP_INVALID_SOCKET;
    }
}

std::string TestCentre::Endpoint() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/axis/services/DORVOLoyaltyPCPoints_SoapPort";
}

std::string TestCentre::PingUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/ping.html";
}

bool TestCentre::Script(const std::string& operation, CentreReply reply)
{
    const auto& names = Operations();
    if (std::find(names.begin(), names.end(), operation) == names.end()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[operation] = std::move(reply);
    return true;
}

bool TestCentre::Queue(const std::string& operation, CentreReply reply)
{
    const auto& names = Operations();
    if (std::find(names.begin(), names.end(), operation) == names.end()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    queues_[operation].push_back(std::move(reply));
    return true;
}

void TestCentre::ScriptPing(CentreReply reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ping_ = std::move(reply);
}

void TestCentre::ClearScripts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.clear();
    queues_.clear();
    ping_ = CentreReply{};
}

bool TestCentre::Hold()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Remembers the release count instead of a flag. If it is 3 here, Release makes it 4 and frees
    // this reply; a reply arriving later remembers 4 and waits for the next Release. A Release
    // with nobody waiting therefore frees nothing later.
    const unsigned releases = releases_;
    ++held_;
    heldChanged_.notify_all();
    stopped_.wait(lock, [&] { return stopping_ || releases_ != releases; });
    --held_;
    heldChanged_.notify_all();
    return !stopping_;
}

bool TestCentre::WaitHeld(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return heldChanged_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

void TestCentre::Release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++releases_;
    }
    stopped_.notify_all();
}

int TestCentre::HeldCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

std::vector<CentreCall> TestCentre::Calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void TestCentre::ClearCalls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    // Done under the mutex, as Record copies requests into the same store. Copies that Calls
    // returned earlier keep pointers into it, which end here.
    soap_destroy(store_);
    soap_end(store_);
}

CentreReply TestCentre::ReplyFor(const std::string& operation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto queued = queues_.find(operation);
    // A used-up queue stays in the map as an empty deque, hence the second test. With one reply
    // queued and another scripted, the first call gets the queued one and later calls the scripted
    // one; with neither, a default CentreReply.
    if (queued != queues_.end() && !queued->second.empty()) {
        CentreReply reply = std::move(queued->second.front());
        queued->second.pop_front();
        return reply;
    }
    const auto found = scripts_.find(operation);
    return found == scripts_.end() ? CentreReply{} : found->second;
}

CentreReply TestCentre::PingReply() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ping_;
}

bool TestCentre::Pause(std::chrono::milliseconds delay)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate's value, so a delay that runs out gives false, and Pause
    // true.
    return !stopped_.wait_for(lock, delay, [this] { return stopping_.load(); });
}

void TestCentre::AcceptLoop()
{
    while (!stopping_) {
        ReapConnections(false);
        if (!soap_valid_socket(soap_accept(listener_))) continue;  // the poll interval passed, or a client gave up
        auto connection = std::make_unique<Connection>();
        connection->service = std::make_unique<CentreService>(*listener_, *this);
        // The centre's own limit replaces the runtime's.
        if (requestsPerConnection_ >= 0) connection->service->max_keep_alive = 0;
        connection->socket = listener_->socket;
        listener_->socket = SOAP_INVALID_SOCKET;  // the connection owns it now
        Connection* raw = connection.get();
        connection->thread = std::thread([this, raw] {
            // The handshake runs on the connection's thread, so a slow client does not hold up the
            // accept loop.
            if (raw->service->ssl_accept() == SOAP_OK) {
                // Counted before handshakes_, so a test that sees the new handshake also sees
                // whether it was resumed.
                if (SSL_session_reused(raw->service->ssl) == 1) ++resumed_;
                ++handshakes_;
                raw->service->serve();
            }
            // Set after a failed handshake as well; otherwise only Stop would reap that
            // connection.
            raw->done = true;
        });
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(std::move(connection));
    }
}

void TestCentre::ReapConnections(bool all)
{
    // Connections are moved here under the mutex but joined after it is released: their threads
    // take the same mutex to fetch replies or record calls, so joining under it could deadlock.
    std::vector<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& connection : connections_) {
            if (all && !connection->done) ::shutdown(connection->socket, SHUT_RDWR);  // wakes a blocked read
            if (all || connection->done) finished.push_back(std::move(connection));
        }
        // Moving a connection out leaves a null pointer in its place, which this removes.
        connections_.erase(std::remove(connections_.begin(), connections_.end(), nullptr), connections_.end());
    }
    for (auto& connection : finished) {
        connection->thread.join();
        soap_force_closesock(connection->service.get());
    }
}

}  // namespace qor_test
