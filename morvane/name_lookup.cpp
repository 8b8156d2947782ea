#include "name_lookup.h"

#include <mutex>
#include <string>
#include <vector>

namespace loyalty {

namespace {

// How often a wait asks whether to stop: the C library's worker cannot wake
// anybody but a waiter on the lookup itself.
constexpr long kPollNanoseconds = 10 * 1000 * 1000;

}  // namespace

// Everything the C library's worker reads or writes, in one block of the heap.
struct CLookupRequest
{
    CLookupRequest(const char* host, int port) : name(host), service(std::to_string(port))
    {
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        block.ar_name = name.c_str();
        block.ar_service = service.c_str();
        block.ar_request = &hints;
    }
    ~CLookupRequest()
    {
        if (block.ar_result != nullptr) freeaddrinfo(block.ar_result);
    }
    CLookupRequest(const CLookupRequest&) = delete;
    CLookupRequest& operator=(const CLookupRequest&) = delete;

    bool Running() { return gai_error(&block) == EAI_INPROGRESS; }

    const std::string name;
    const std::string service;
    addrinfo hints{};
    gaicb block{};
};

namespace {

// Lookups given up while they ran, until they end. Those still running when
// the module is unloaded stay with the C library's worker.
class CAbandoned
{
public:
    ~CAbandoned() { Reap(); }

    void Add(CLookupRequest* request)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(request);
    }

    // Frees those that have ended.
    void Reap()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            if ((*it)->Running()) {
                ++it;
                continue;
            }
            delete *it;
            it = m_requests.erase(it);
        }
    }

private:
    std::mutex m_lock;
    std::vector<CLookupRequest*> m_requests;
};

CAbandoned g_abandoned;

}  // namespace

CNameLookup::CNameLookup(const char* host, int port) : m_request(new CLookupRequest(host, port))
{
    g_abandoned.Reap();
    gaicb* list[] = {&m_request->block};
    m_startError = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (m_startError != 0) {
        delete m_request;
        m_request = nullptr;
    }
}

CNameLookup::~CNameLookup()
{
    if (m_request == nullptr) return;
    if (m_request->Running() && gai_cancel(&m_request->block) == EAI_NOTCANCELED) {
        g_abandoned.Add(m_request);
        return;
    }
    delete m_request;
}

int CNameLookup::Wait(const std::function<bool()>& stop)
{
    if (m_request == nullptr) return m_startError;
    const gaicb* list[] = {&m_request->block};
    const timespec poll{0, kPollNanoseconds};
    while (m_request->Running()) {
        if (stop()) return kStopped;
        gai_suspend(list, 1, &poll);
    }
    return gai_error(&m_request->block);
}

const addrinfo* CNameLookup::Addresses() const
{
    return m_request != nullptr && gai_error(&m_request->block) == 0 ? m_request->block.ar_result : nullptr;
}

bool CNameLookup::IsAddress(const char* host)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const bool numeric = getaddrinfo(host, nullptr, &hints, &found) == 0;
    if (found != nullptr) freeaddrinfo(found);
    return numeric;
}

}  // namespace loyalty
