// A module made of the client's code, exported through the module's export
// list: query_interface answers with the generated proxy's namespace table, which
// pulls the generated code (and so the runtime's callbacks) in.
#include "soap_client.h"

extern "C" __attribute__((visibility("default"))) const void* query_interface(const char*)
{
    static loyalty::SoapProxy proxy;
    return proxy.namespaces;
}
