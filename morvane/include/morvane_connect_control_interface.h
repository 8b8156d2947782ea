// IMorvaneConnectControl: the real-time client's watch over the centre's
// reachability and the time limit of its requests.
#pragma once

#include "interface.h"

namespace loyalty {

class IMorvaneConnectControl : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IMorvaneConnectControl";

    // true starts the time limiter and the background connection check,
    // false stops both (waiting for a running request; a running check is
    // cut) and no check runs after it returns. Each thread is started once
    // however often this is enabled. 0; -1 "Ошибка при запуске потока" when
    // a thread does not start (neither then runs).
    virtual int EnableConnectControl(bool enable) = 0;
    // One light echo to EchoURL, run like a request (locked, the online
    // state updated) but also while offline. 0 when the address answered,
    // with any HTTP status.
    virtual int LiteEcho() = 0;
    // Seconds; the upper bound of the check period. The setter stores the
    // value unchanged, as every setter here does, and returns 0; none
    // changes the current check period.
    virtual int GetMaxCheckOnlinePeriod() = 0;
    virtual int SetMaxCheckOnlinePeriod(int seconds) = 0;
    // Seconds; the check period after a change of state, never below 60
    // (a smaller value is stored as 60).
    virtual int GetMinCheckOnlinePeriod() = 0;
    virtual int SetMinCheckOnlinePeriod(int seconds) = 0;
    // The effective time limit of one request in seconds: the stored value
    // when above 0, else the client's ConnectTimeout plus SendRecvTimeout.
    virtual int GetLPCRequestTimeout() = 0;
    virtual int SetLPCRequestTimeout(int seconds) = 0;
    // Percent by which the check period grows while the state holds.
    virtual int GetPeriodStep() = 0;
    virtual int SetPeriodStep(int percent) = 0;
    ~IMorvaneConnectControl() override {}
};

}  // namespace loyalty
