// Fuzz target of the SOAP reply reading: byte 0 chooses the operation (its
// value modulo the number of operations), the rest is what the centre sends
// back, HTTP header and all, fed through the generated proxy's receive
// callback. The proxy reads it into the operation's response element with
// the generated code, in the client's UTF-8 mode.
#include <cstddef>
#include <cstdint>

#include "FakeTransport.h"
#include "soapDORVOLoyaltyPCPoints_USCORESoapBindingProxy.h"

namespace {

using Proxy = DORVOLoyaltyPCPoints_USCORESoapBindingProxy;

// Calls operation with an empty request and reads its answer.
template <class Request, class Answer>
int Call(Proxy& proxy, int (Proxy::*operation)(Request, Answer&)) {
    Answer answer;
    // Hook: once the client's reply readers exist, a successful read goes on
    // through the operation's conversion into loyalty objects here.
    return (proxy.*operation)(Request(), answer);
}

#define QOR_OPERATION(name) [](Proxy& proxy) { return Call(proxy, &Proxy::name); }
int (*const kOperations[])(Proxy&) = {
    QOR_OPERATION(activate),      QOR_OPERATION(linkCard),     QOR_OPERATION(replaceCard),
    QOR_OPERATION(getInfo),       QOR_OPERATION(getInfo2),     QOR_OPERATION(authPoints),
    QOR_OPERATION(authGift),      QOR_OPERATION(reverse),      QOR_OPERATION(batchLoad),
    QOR_OPERATION(refund),        QOR_OPERATION(echo),         QOR_OPERATION(getAuthToken),
    QOR_OPERATION(directPoints),  QOR_OPERATION(setCardholder), QOR_OPERATION(getInfoDeals),
    QOR_OPERATION(authDeals),     QOR_OPERATION(issueDeal),
};
#undef QOR_OPERATION

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Proxy proxy;
    qor_test::FakeTransport transport(proxy);
    soap_set_imode(&proxy, SOAP_C_UTFSTRING);
    soap_set_omode(&proxy, SOAP_C_UTFSTRING);
    proxy.soap_endpoint = "http://centre.test/";
    transport.Reply(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    kOperations[data[0] % (sizeof kOperations / sizeof kOperations[0])](proxy);
    return 0;
}
