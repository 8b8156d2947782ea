// Included ahead of every source compiled from the generated SOAP code
// (compiler option -include), before the code includes stdsoap2.h.
#pragma once

#include "SoapLog.h"

// Switch the generated code's debug lines on, but send them to
// SoapLogPrintf instead of the runtime's debug files: the shared runtime is
// built without debugging, so nothing here may call into its debug API.
#define SOAP_DEBUG
#define SOAP_LOG_CHANNEL_TEST "Test"
#define SOAP_LOG_CHANNEL_RECV "Recv"
#define SOAP_LOG_CHANNEL_SENT "Send"
#define SOAP_MESSAGE SoapLogPrintf
#define DBGLOG(DBGFILE, CMD)                                                                      \
    {                                                                                             \
        const SoapLogTarget soap_log_target = {SOAP_LOG_CHANNEL_##DBGFILE, (struct soap*)(soap)}; \
        const SoapLogTarget* fdebug = &soap_log_target;                                           \
        CMD;                                                                                      \
    }
#define DBGMSG(DBGFILE, MSG, LEN)
#define DBGHEX(DBGFILE, MSG, LEN)

// The shared runtime calls back into the generated code by name (header,
// fault and element dispatchers) and reads the global namespace table, so
// those must stay visible although everything else is hidden.
#pragma GCC visibility push(default)
#include <stdsoap2.h>
#ifdef __cplusplus
extern "C"
{
#endif
    void* soap_getelement(struct soap*, const char*, int*);
    int soap_putelement(struct soap*, const void*, const char*, int, int);
    void* soap_dupelement(struct soap*, const void*, int);
    void soap_delelement(const void*, int);
    void soap_markelement(struct soap*, const void*, int);
#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop

#ifdef __cplusplus
// The runtime reads the global namespace table by name, and a reference from
// a shared library does not pull a member out of a static one: each
// generated object refers to the table itself, so whatever links the
// generated code gets the table (SoapNamespaces.cpp) with it.
__attribute__((used)) static const struct Namespace* const qor_soap_namespaces_anchor = namespaces;
#endif
