// The SOAP log registry: which log writer receives the debug output and the
// traffic of each gSOAP context. Process-wide; one recursive mutex orders
// registration, removal and every line written, so lines of different
// clients never interleave and a context is never removed mid-line.
#pragma once

#include "SoapLog.h"
#include "soap_log_writer_interface.h"

#include <cstddef>

// Files writer (not counted here; the client owns it) for context. A context
// already registered keeps its writer.
void RegisterSoapLogWriter(struct soap* context, ISoapLogWriter* writer);
// Forgets the context's writer; nothing when there is none.
void UnregisterSoapLogWriter(struct soap* context);

// The three sinks: for a registered context each builds one text, turns
// every line feed into a blank and hands it to the writer with the target's
// channel; for any other context they do nothing. SoapLogPrintf (declared in
// SoapLog.h) formats printf-style (a NULL format gives the empty text);
// SoapLogWrite takes length raw bytes (the writer reads up to the first zero
// byte); SoapLogHexDump writes each byte as "%2.2X  ", after hiding in the
// bytes what MaskTrafficFragment hides (a dump is cut out of the traffic).
void SoapLogWrite(const SoapLogTarget* target, const char* bytes, size_t length);
// Whether the context's writer passes its lines on to anybody: false for a
// context without one.
bool SoapLogHeard(struct soap* context);
void SoapLogHexDump(const SoapLogTarget* target, const void* bytes, size_t count);
