// IMorvaneConnectControl: the connection control that the real-time client
// answers beside the client interface, as the core forwards it.
#pragma once

#include "interface.h"

namespace loyalty {

// The order of the operations is a binary contract: new ones go last.
class IMorvaneConnectControl : public ulmarsh::Interface {
public:
    static constexpr const char* IID = "loyalty::IMorvaneConnectControl";

    // Starts (true) or stops (false) the time limiter and the online
    // check; 0, or -1 when a thread does not start.
    virtual int EnableConnectControl(bool enable) = 0;
    // One light echo to EchoURL; its result.
    virtual int LiteEcho() = 0;
    // The online-check period bounds in seconds (the minimum never below
    // 60), the request time limit in seconds (ConnectTimeout plus
    // SendRecvTimeout when not above 0) and the period's growth in percent.
    // The setters give 0.
    virtual int GetMaxCheckOnlinePeriod() = 0;
    virtual int SetMaxCheckOnlinePeriod(int seconds) = 0;
    virtual int GetMinCheckOnlinePeriod() = 0;
    virtual int SetMinCheckOnlinePeriod(int seconds) = 0;
    virtual int GetLPCRequestTimeout() = 0;
    virtual int SetLPCRequestTimeout(int seconds) = 0;
    virtual int GetPeriodStep() = 0;
    virtual int SetPeriodStep(int percent) = 0;
    ~IMorvaneConnectControl() override {}
};

}  // namespace loyalty
