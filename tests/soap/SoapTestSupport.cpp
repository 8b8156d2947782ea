#include "SoapTestSupport.h"

#include "SoapLog.h"

#include <csignal>
#include <cstdarg>
#include <mutex>

namespace qor_test {

namespace {

std::mutex debug_mutex;
std::vector<DebugLine> debug_lines;

}  // namespace

std::string CertFile(const std::string& name)
{
    return std::string(QOR_SOAP_TEST_CERTS) + "/" + name;
}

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
    return soap_ssl_client_context(&proxy, SOAP_SSL_DEFAULT, keyFile.empty() ? nullptr : keyFile.c_str(),
                                   nullptr, caFile.c_str(), nullptr, nullptr) == SOAP_OK;
}

std::vector<DebugLine> DebugLines()
{
    std::lock_guard<std::mutex> lock(debug_mutex);
    return debug_lines;
}

void ClearDebugLines()
{
    std::lock_guard<std::mutex> lock(debug_mutex);
    debug_lines.clear();
}

}  // namespace qor_test

// The tests' sink: keeps every line, so that tests can see where the
// generated code's debug output goes.
void SoapLogPrintf(const SoapLogTarget* target, const char* format, ...)
{
    char text[1024] = "";
    if (format)
    {
        va_list values;
        va_start(values, format);
        vsnprintf(text, sizeof text, format, values);
        va_end(values);
    }
    std::lock_guard<std::mutex> lock(qor_test::debug_mutex);
    qor_test::debug_lines.push_back({target->channel, target->soap, text});
}
