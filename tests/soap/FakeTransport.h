// A transport for one gSOAP context that talks to no socket: it keeps what
// the context sends and feeds it exact reply bytes, through the runtime's
// open, send, receive and close callbacks.
#pragma once

#include <stdsoap2.h>

#include <string>

namespace qor_test {

class FakeTransport
{
public:
    // Installs the callbacks on `soap`, which must outlive the transport's use.
    explicit FakeTransport(struct soap& soap);

    // Bytes for the context to read. The runtime reads ahead and drops what
    // is left when the next call begins, so give each call its reply just
    // before it.
    void Reply(const std::string& bytes) { reply_ += bytes; }
    // Everything the context sent so far, HTTP header included.
    const std::string& Sent() const { return sent_; }
    // The SOAP envelope of the last request sent (what follows its HTTP header).
    std::string LastEnvelope() const;

    // An HTTP response with the given status line ("200 OK") and body.
    static std::string Http(const std::string& status, const std::string& body,
                            const std::string& contentType = "text/xml; charset=utf-8");

private:
    static SOAP_SOCKET Open(struct soap* soap, const char* endpoint, const char* host, int port);
    static int Send(struct soap* soap, const char* bytes, size_t length);
    static size_t Receive(struct soap* soap, char* buffer, size_t length);
    static int Close(struct soap* soap);

    std::string sent_;
    std::string reply_;
    size_t read_ = 0;
};

}  // namespace qor_test
