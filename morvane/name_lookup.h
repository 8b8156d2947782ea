// CNameLookup: the lookup of a host name that its caller can stop waiting
// for at any moment, with nothing left running of the module that stopped.
#pragma once

#include <netdb.h>

#include <functional>

namespace loyalty {

struct CLookupRequest;  // name_lookup.cpp

// The lookup runs in the C library's own worker (getaddrinfo_a), on a
// request block of the heap. A lookup given up while it runs goes on there,
// with no callback into this module, and its block is freed by a later
// lookup once it has ended; so the module may be unloaded meanwhile (only
// the block of a lookup still running then is never freed).
class CNameLookup
{
public:
    // Starts looking up host for TCP connections to port.
    CNameLookup(const char* host, int port);
    // Gives the lookup up when it has not ended.
    ~CNameLookup();
    CNameLookup(const CNameLookup&) = delete;
    CNameLookup& operator=(const CNameLookup&) = delete;

    // Waits until the lookup ends or stop() holds (asked every few
    // milliseconds). 0: Addresses() holds the result; kStopped; else the
    // lookup's getaddrinfo error (EAI_*).
    int Wait(const std::function<bool()>& stop);
    static constexpr int kStopped = 1;

    // The addresses found, in the resolver's order; NULL before Wait gave 0.
    const addrinfo* Addresses() const;

    // Whether host is an address written out (IPv4 or IPv6), which needs no
    // lookup.
    static bool IsAddress(const char* host);

private:
    CLookupRequest* m_request;
    int m_startError = 0;  // of getaddrinfo_a, when it could not start
};

}  // namespace loyalty
