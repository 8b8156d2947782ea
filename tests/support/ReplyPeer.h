// A loopback peer in the processing centre's place that answers with given
// bytes: it reads each request it is sent (header and Content-Length body),
// writes the answer and hangs up, so the client's next call connects anew.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class CReplyPeer
{
public:
    // Listens on 127.0.0.1 at an ephemeral port; aborts when it cannot.
    CReplyPeer();
    // Stops listening and waits for the connection being answered.
    ~CReplyPeer();
    CReplyPeer(const CReplyPeer&) = delete;
    CReplyPeer& operator=(const CReplyPeer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT/"
    std::string Endpoint() const;

    // The answer to every later request.
    void Answer(std::string reply);

    // Waits until no connection is being answered. A call that reached the
    // peer returns only once its answer began, so after the call this waits
    // for the hang-up that the next call must find.
    void WaitIdle();

private:
    void Serve();

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_mutex;  // guards the two below
    std::condition_variable m_idle;
    bool m_busy = false;
    std::string m_reply;
};

}  // namespace test_support
