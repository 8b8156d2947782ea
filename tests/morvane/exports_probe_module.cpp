// A module made of the client's code, exported as libmorvane.so.1 is
// (QOR_MORVANE_EXPORTS): query_interface answers with the generated proxy's
// namespace table, which pulls the generated code (and so the runtime's
// callbacks) in.
#include "soap_client.h"

extern "C" __attribute__((visibility("default"))) const void* query_interface(const char*)
{
    static loyalty::SoapProxy proxy;
    return proxy.namespaces;
}
