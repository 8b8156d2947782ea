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
    // The settings (connect_control_settings.def): each one's value, and its
    // setter, which returns 0.
#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown) \
    virtual int Get##name() = 0;                                                      \
    virtual int Set##name(int unit) = 0;
#include "connect_control_settings.def"
    ~IMorvaneConnectControl() override {}
};

}  // namespace loyalty
