/*
 * Replaces a gSOAP context's socket callbacks with ones that work on two strings. What the context
 * sends is appended to one; what it receives is copied out of the other, from a position that only
 * moves forward. The callbacks are static, so they find their object through the context's user
 * pointer, which the constructor sets.
 */
#include "FakeTransport.h"

#include <algorithm>
#include <cstring>

namespace qor_test {

namespace {

FakeTransport& Of(struct soap* soap)
{
    return *static_cast<FakeTransport*>(soap->user);
}

// Any valid-looking descriptor: the callbacks below never hand it to the system.
constexpr SOAP_SOCKET kFakeSocket = 1000;

}  // namespace

FakeTransport::FakeTransport(struct soap& soap)
{
    soap.user = this;
    soap.fopen = &FakeTransport::Open;
    soap.fsend = &FakeTransport::Send;
    soap.frecv = &FakeTransport::Receive;
    soap.fclose = &FakeTransport::Close;
}

std::string FakeTransport::LastEnvelope() const
{
    // Earlier requests stay in sent_, so the search for the blank line starts at the last request
    // line.
    const size_t request = sent_.rfind("POST ");
    const size_t body = sent_.find("\r\n\r\n", request == std::string::npos ? 0 : request);
    return body == std::string::npos ? std::string() : sent_.substr(body + 4);
}

std::string FakeTransport::Http(const std::string& status, const std::string& body, const std::string& contentType)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

SOAP_SOCKET FakeTransport::Open(struct soap*, const char*, const char*, int)
{
    return kFakeSocket;
}

int FakeTransport::Send(struct soap* soap, const char* bytes, size_t length)
{
    Of(soap).sent_.append(bytes, length);
    return SOAP_OK;
}

size_t FakeTransport::Receive(struct soap* soap, char* buffer, size_t length)
{
    FakeTransport& self = Of(soap);
    // With 10 bytes left and room for 4, successive calls return 4, 4, 2 and then 0.
    const size_t count = std::min(length, self.reply_.size() - self.read_);
    std::memcpy(buffer, self.reply_.data() + self.read_, count);
    self.read_ += count;
    return count;  // 0 reads as the peer's end of stream
}

int FakeTransport::Close(struct soap*)
{
    return SOAP_OK;
}

}  // namespace qor_test
