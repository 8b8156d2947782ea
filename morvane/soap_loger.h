// CSoapLoger: writes one client's SOAP log lines into that client's log.
#pragma once

#include "object_ex.h"
#include "soap_log_writer_interface.h"

class CSoapLoger : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<ISoapLogWriter>
{
public:
    // The class's type identifier; configured as "SoapLogger" under each client.
    static constexpr const char* TypeId = "44CB1D34-C8C6-4b9d-BBED-444F8A2AFA46";

    explicit CSoapLoger(ulmarsh::ISysObject* node);

    // ISoapLogWriter: "SOAP(" + channel + ") " + text at DBG (10000), built
    // only when the logger takes that level.
    void Write(const char* channel, const char* text) override;
    // ISoapLogWriter: whether its logger's DBG lines reach an appender.
    bool Heard() override;
};
