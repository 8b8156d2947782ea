#include "PairedCentre.h"

#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace fuzz {

namespace {

// The centre of the process: the open step has no user pointer to spare
// (the client's connection hooks hold it).
CPairedCentre* g_centre = nullptr;

}  // namespace

CPairedCentre::CPairedCentre(struct soap& soap) : m_soap(soap), m_savedOpen(soap.fopen)
{
    if (g_centre != nullptr) std::abort();
    g_centre = this;
    m_soap.fopen = &Open;
}

CPairedCentre::~CPairedCentre()
{
    m_soap.fopen = m_savedOpen;
    HangUp();
    g_centre = nullptr;
}

void CPairedCentre::Answer(std::string reply)
{
    HangUp();
    m_reply = std::move(reply);
}

void CPairedCentre::HangUp()
{
    if (m_end >= 0) close(m_end);
    m_end = -1;
}

SOAP_SOCKET CPairedCentre::Open(struct soap*, const char*, const char*, int)
{
    CPairedCentre& centre = *g_centre;
    centre.HangUp();
    int ends[2];
    // Out of descriptors means the client leaks its sockets: a finding.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    centre.m_end = ends[0];
    // Room for the whole reply: the largest send buffer the system allows.
    const int room = INT_MAX;
    setsockopt(centre.m_end, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    for (size_t sent = 0; sent < centre.m_reply.size();) {
        const ssize_t n =
            send(centre.m_end, centre.m_reply.data() + sent, centre.m_reply.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(centre.m_end, SHUT_WR);
    return ends[1];
}

}  // namespace fuzz
