// CProxyOwner: the client object with the real-time client's locks, online
// state, time limiter and background connection check.
#pragma once

#include "common/linux/Mutex.h"
#include "common/linux/Thread.h"
#include "interface_impl.h"
#include "morvane.h"
#include "morvane_connect_control_interface.h"
#include "proxy_lock.h"
#include "proxy_lock_guard.h"

#include <log4cplus/logger.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace loyalty {

// Locks, always taken in this order: hard (held by a cash-register request
// for its whole duration), soft (held by whoever talks to the centre: a
// request or the background check), state (short updates and their log
// lines only, never while waiting for another lock). All are recursive.
//
// Elapsed times (the time limit, the due check) are measured on the
// monotonic clock, so setting the system clock neither refuses requests nor
// cuts them; only the logged time of the next check is local time.
class CProxyOwner : public CMorvane, public IProxyLock, public ulmarsh::CInterfaceImpl<IMorvaneConnectControl>
{
public:
    explicit CProxyOwner(ulmarsh::ISysObject* node);

    // The client object's creation, then the attributes of the connection
    // control settings and "EchoURL"; the client object's non-zero result as
    // is.
    int OnCreate() override;
    // Stops the two threads when they still run, then the client object's.
    void OnDestroy() override;
    // -581 "Нет связи с ПЦ лояльности", -582 "Операция прервана - истек
    // лимит времени"; every other code as the client object.
    const char* GetErrorText(int code) override;
    const char* GetLastErrorText(int code) override;
    // The client object's Init, then the settings logged; starts no thread.
    int Init() override;
    // Stops connect control, then the client object's UnInit.
    int UnInit() override;

    // IMorvaneConnectControl
    int EnableConnectControl(bool enable) override;
    // The light echo to EchoURL as such: no lock, no state.
    int LiteEcho() override;
#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown) \
    int Get##name() override;                                                         \
    int Set##name(int unit) override;
#include "connect_control_settings.def"

    // IProxyLock
    ulmarsh::SI<IMorvane> GetProxy() override;
    void Lock(bool hard) override;
    void Unlock(bool hard) override;

protected:
    using Clock = std::chrono::steady_clock;

    // The online flag while connect control is enabled; true when it is not.
    bool IsOnline();
    // Stamps the activity, holds the hard lock around operation() and
    // updates the online state from its result, which it returns.
    template <class Operation>
    int Guarded(Operation operation);

private:
    static int TimeLimiterProc(void* context, const std::atomic<bool>& stop);
    static int EchoProc(void* context, const std::atomic<bool>& stop);

    // The object's logger name followed by "Realtime", fetched on first use.
    log4cplus::Logger RealtimeLogger();

    // Takes mutex (waiting, or trying once), counting it and stamping the
    // operation start; false when the try failed. With giveUp, the wait
    // tries every 100 ms and fails once *giveUp is set.
    bool TakeLock(CMutex& mutex, int& count, bool wait, const char* waitText,
                  const std::atomic<bool>* giveUp = nullptr);
    void ReleaseLock(CMutex& mutex, int& count, const char* releaseText);

    // Sets the last activity to now; returns it.
    Clock::time_point StampActivity();
    // Whole seconds the current request or check has run; 0 when none runs.
    int GetOperationSeconds();
    // Whether the idle time exceeds the check period (always, before any
    // activity).
    bool IsCheckDue();
    // 0 online; an answer of the centre (-399…-100 but -172, -991) or a
    // request refused before sending (-584) leaves the state; any other
    // result is offline.
    void UpdateOnlineState(int status);
    void SetOnline();
    void SetOffline();
    void GrowCheckPeriod();
    void ResetCheckPeriod();
    void LogNextCheck();
    // A setting's answer from its value kept (connect_control_settings.def).
    enum Effective
    {
        kKept,
        kKeptOrClientTimeouts
    };
    int EffectiveValue(Effective effective, int kept);

    // Cuts the request or check running past the limit and waits for it to
    // end, then allows connections again.
    void CutRunningOperation();
    void LimitTime(const std::atomic<bool>& stop);
    void WatchConnection(const std::atomic<bool>& stop);
    // One light echo under the soft lock, unless stop is set before the
    // lock is had.
    void CheckConnection(const std::atomic<bool>& stop);

    CMutex m_hardLock;
    CMutex m_softLock;
    system_api::CThread m_timeLimiter;
    system_api::CThread m_echoThread;
    // Orders EnableConnectControl calls from several threads.
    CMutex m_controlLock;
    CMutex m_stateLock;  // guards every member below
    std::optional<Clock::time_point> m_lastActivity;
    // The same moment on the kit's wall clock, in milliseconds, for the log.
    std::int64_t m_lastActivityWallMs = 0;
    bool m_online;
    // The connection control settings as kept.
    struct CControlSettings
    {
#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown) int name = initial;
#include "connect_control_settings.def"
    } m_control;
    int m_checkPeriod;
    int m_hardCount;
    int m_softCount;
    Clock::time_point m_operationStart;
    std::string m_echoUrl;
    bool m_connectControlEnabled;
    std::once_flag m_loggerFetched;
    log4cplus::Logger m_logger;
};

template <class Operation>
int CProxyOwner::Guarded(Operation operation)
{
    StampActivity();
    CProxyLockGuard guard(*this, true);
    const int result = operation();
    UpdateOnlineState(result);
    return result;
}

}  // namespace loyalty
