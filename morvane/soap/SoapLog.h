// Debug output of the generated SOAP code: every debug line of a gSOAP
// context goes to SoapLogPrintf together with the context that emitted it.
#pragma once

struct soap;

// Who emits a debug line: the channel ("Test" for the generated code's
// lines, "Recv" and "Send" for traffic) and the emitting gSOAP context.
struct SoapLogTarget
{
    const char* channel;
    struct soap* soap;
};

// printf-style debug sink of the generated code. Reports nothing to the
// caller. The client module supplies the real sink, which hands the line to
// the SOAP log writer registered for target->soap; the library's own
// definition is a weak one that drops every line, as for a context with no
// writer registered.
void SoapLogPrintf(const SoapLogTarget* target, const char* format, ...) __attribute__((format(printf, 2, 3)));
