#include "ProxyClient.h"

#include <csignal>

namespace qor_test {

bool SetUpClient(Proxy& proxy, const std::string& keyFile, const std::string& caFile)
{
    // A centre that drops the connection while TLS writes must fail the
    // call, not kill the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    soap_set_imode(&proxy, SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    soap_set_omode(&proxy, SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    proxy.connect_timeout = 5;
    proxy.send_timeout = 5;
    proxy.recv_timeout = 5;
    return soap_ssl_client_context(&proxy, SOAP_SSL_DEFAULT, keyFile.empty() ? nullptr : keyFile.c_str(), nullptr,
                                   caFile.c_str(), nullptr, nullptr) == SOAP_OK;
}

}  // namespace qor_test
