// The processing centre's end of the client's connection, in this process:
// the client's SOAP context opens a socket pair instead of a TCP connection
// and finds its reply already there, followed by the end of the stream, so
// no thread answers and nothing waits. Only the open step is replaced: the
// runtime's own send, receive and close steps, and what the client hooked
// onto them (its traffic log, its socket-close hook), run as they do against
// a real centre. Nothing here calls the gSOAP runtime, so the program need
// not link it. One centre per process.
#pragma once

#include <stdsoap2.h>

#include <string>

namespace fuzz {

class CPairedCentre
{
public:
    // Takes over the open step of soap, which must outlive the centre.
    explicit CPairedCentre(struct soap& soap);
    // Puts the open step back and hangs up.
    ~CPairedCentre();
    CPairedCentre(const CPairedCentre&) = delete;
    CPairedCentre& operator=(const CPairedCentre&) = delete;

    // The reply to the next call. Hangs up the connection of the last call
    // (which the client may keep alive), so the next call opens its own and
    // reads these bytes alone. A reply larger than a socket's send buffer
    // (some 400 KB) is cut short there.
    void Answer(std::string reply);

private:
    static SOAP_SOCKET Open(struct soap* soap, const char* endpoint, const char* host, int port);
    void HangUp();

    struct soap& m_soap;
    SOAP_SOCKET (*m_savedOpen)(struct soap*, const char*, const char*, int);
    std::string m_reply;
    int m_end = -1;  // the centre's end of the current connection
};

}  // namespace fuzz
