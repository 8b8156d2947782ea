#include "proxy_owner.h"

#include "common/linux/ScopedLock.h"
#include "common/result_codes.h"
#include "common/linux/threading.h"
#include "common/wall_clock.h"
#include "date_time.h"
#include "func_trace.h"
#include "log_levels.h"
#include "log_message.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <mutex>

namespace loyalty {

namespace {

constexpr int kLeastCheckPeriod = 60;
constexpr int kLeastPeriodStep = 10;
constexpr int kPollMs = 100;

const char* const kThreadNotStarted = "Ошибка при запуске потока";

// The places of the settings' lines logged at Init.
constexpr int kLoggedPlaces[] = {
#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown) logged,
#include "connect_control_settings.def"
};
static_assert(IsFullOrder(kLoggedPlaces), "every setting is logged at Init in a place of its own");

}  // namespace

#define RT_LOG(level, ...) ::ulmarsh::CLogMessage(RealtimeLogger(), (level), __FILE__, __LINE__).Write(__VA_ARGS__)
#define RT_INF(...) RT_LOG(::ulmarsh::LOG_INF, __VA_ARGS__)
#define RT_TRACE(trace, ...)                                                 \
    ::ulmarsh::CFuncTrace trace(RealtimeLogger(), __FILE__, __LINE__, true); \
    trace.Enter(__VA_ARGS__)

CProxyOwner::CProxyOwner(ulmarsh::ISysObject* node)
    : CMorvane(node),
      ulmarsh::CInterfaceImpl<IMorvaneConnectControl>(node),
      m_online(true),
      m_checkPeriod(kLeastCheckPeriod),
      m_hardCount(0),
      m_softCount(0),
      m_operationStart(Clock::now()),
      m_connectControlEnabled(false)
{
}

int CProxyOwner::OnCreate()
{
    const int result = CMorvane::OnCreate();
    if (result != 0) return result;
    // Not shared yet: no lock. The logger is looked up here, where no lock
    // of this object is held, as the factory's lock is taken for its name.
    RealtimeLogger();
#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown) \
    m_control.name = std::max(least, GetIntAttribute(#name, m_control.name));
#include "connect_control_settings.def"
    const char* echoUrl = GetAttribute("EchoURL", "");
    m_echoUrl = echoUrl ? echoUrl : "";
    return 0;
}

void CProxyOwner::OnDestroy()
{
    // The threads work on this object: they end before it goes.
    EnableConnectControl(false);
    CMorvane::OnDestroy();
}

const char* CProxyOwner::GetErrorText(int code)
{
    switch (code) {
        case kErrNoLink:
            return "Нет связи с ПЦ лояльности";
        case kErrConnectionsForbidden:
            return "Операция прервана - истек лимит времени";
        default:
            return CMorvane::GetErrorText(code);
    }
}

const char* CProxyOwner::GetLastErrorText(int code)
{
    return CMorvane::GetLastErrorText(code);
}

int CProxyOwner::Init()
{
    RT_TRACE(trace, "Инициализация CProxyOwner");
    const int result = CMorvane::Init();
    if (result == 0) {
        for (int place = 1; place <= ListedCount(kLoggedPlaces); ++place) {
#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown) \
    if (place == (logged)) RT_INF("%s: %d %s", #name, Get##name(), shown);
#include "connect_control_settings.def"
        }
        RT_INF("LiteEcho URL: %s", m_echoUrl.c_str());
    }
    return result;
}

int CProxyOwner::UnInit()
{
    RT_TRACE(trace, "Завершение CProxyOwner");
    EnableConnectControl(false);
    return CMorvane::UnInit();
}

// Connect control

int CProxyOwner::EnableConnectControl(bool enable)
{
    RT_TRACE(trace, "EnableConnectControl bEnable: %d", enable ? 1 : 0);
    CScopedLock control(&m_controlLock);
    if (enable) {
        if (!m_timeLimiter.IsRunning() && m_timeLimiter.Start(&TimeLimiterProc, this) != 0) {
            RT_LOG(ulmarsh::LOG_ERR, "Ошибка при запуске потока timeLimiter");
            return SetError(-1, "%s", kThreadNotStarted);
        }
        if (!m_echoThread.IsRunning() && m_echoThread.Start(&EchoProc, this) != 0) {
            RT_LOG(ulmarsh::LOG_ERR, "Ошибка при запуске потока echoThread");
            m_timeLimiter.Stop(0);
            return SetError(-1, "%s", kThreadNotStarted);
        }
        CScopedLock state(&m_stateLock);
        m_connectControlEnabled = true;
        return 0;
    }
    m_timeLimiter.Stop(0);
    // The echo thread is told to stop before the locks are taken: a check
    // waiting for the soft lock gives up and one that gets it sends nothing,
    // so no check runs after this returns, and the join cannot wait for a
    // check that waits for a lock this thread holds.
    m_echoThread.Stop(system_api::CThread::NO_WAIT);
    {
        // Waits for a running request; cuts a running check and waits for it.
        CProxyLockGuard guard(*this, true);
    }
    m_echoThread.Stop(0);
    CScopedLock state(&m_stateLock);
    m_connectControlEnabled = false;
    return 0;
}

int CProxyOwner::LiteEcho()
{
    std::string body;
    return CMorvane::liteEcho(m_echoUrl, body);
}

#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown) \
    int CProxyOwner::Get##name()                                                      \
    {                                                                                 \
        CScopedLock state(&m_stateLock);                                              \
        return EffectiveValue(effective, m_control.name);                             \
    }                                                                                 \
    int CProxyOwner::Set##name(int unit)                                              \
    {                                                                                 \
        CScopedLock state(&m_stateLock);                                              \
        m_control.name = std::max(least, unit);                                       \
        return 0;                                                                     \
    }
#include "connect_control_settings.def"

int CProxyOwner::EffectiveValue(Effective effective, int kept)
{
    if (effective == kKept || kept > 0) return kept;
    return CMorvane::GetConnectTimeout() + CMorvane::GetSendRecvTimeout();
}

// Locks

ulmarsh::SI<IMorvane> CProxyOwner::GetProxy()
{
    return ulmarsh::SI<IMorvane>(static_cast<ulmarsh::IObject*>(this));
}

void CProxyOwner::Lock(bool hard)
{
    if (!hard) {
        TakeLock(m_softLock, m_softCount, true, "Ожидание мягкой блокировки");
        return;
    }
    TakeLock(m_hardLock, m_hardCount, true, "Ожидание жесткой блокировки");
    if (TakeLock(m_softLock, m_softCount, false, "Ожидание мягкой блокировки")) return;
    // The background check holds the line: cut its socket so that it ends
    // now. A nested request already holds soft and never gets here.
    bool outermost;
    {
        CScopedLock state(&m_stateLock);
        outermost = m_hardCount == 1;
    }
    if (outermost) CMorvane::DisableConnections();
    TakeLock(m_softLock, m_softCount, true, "Ожидание мягкой блокировки");
    if (outermost) CMorvane::EnableConnections();
}

void CProxyOwner::Unlock(bool hard)
{
    if (hard) ReleaseLock(m_hardLock, m_hardCount, "Освобождение жесткой блокировки");
    ReleaseLock(m_softLock, m_softCount, "Освобождение мягкой блокировки");
}

bool CProxyOwner::TakeLock(CMutex& mutex, int& count, bool wait, const char* waitText, const std::atomic<bool>* giveUp)
{
    RT_INF("%s", waitText);
    bool taken = true;
    if (wait && giveUp == nullptr) {
        mutex.Lock();
    } else {
        taken = mutex.TryLock();
        while (!taken && wait && !*giveUp) {
            SleepMs(kPollMs);
            taken = mutex.TryLock();
        }
    }
    if (!taken) {
        RT_INF("Блокировка не получена");
        return false;
    }
    {
        CScopedLock state(&m_stateLock);
        ++count;
        m_operationStart = Clock::now();
    }
    RT_INF("Блокировка получена");
    return true;
}

void CProxyOwner::ReleaseLock(CMutex& mutex, int& count, const char* releaseText)
{
    RT_INF("%s", releaseText);
    {
        CScopedLock state(&m_stateLock);
        --count;
    }
    mutex.Unlock();
    RT_INF("Блокировка освобождена");
}

// State

log4cplus::Logger CProxyOwner::RealtimeLogger()
{
    std::call_once(m_loggerFetched,
                   [this] { m_logger = log4cplus::Logger::getInstance(GetLoggerName(this) + "Realtime"); });
    return m_logger;
}

bool CProxyOwner::IsOnline()
{
    CScopedLock state(&m_stateLock);
    return !m_connectControlEnabled || m_online;
}

CProxyOwner::Clock::time_point CProxyOwner::StampActivity()
{
    CScopedLock state(&m_stateLock);
    m_lastActivity = Clock::now();
    const wall_clock::Reading wall = wall_clock::Now();
    m_lastActivityWallMs = wall.seconds * 1000 + wall.microseconds / 1000;
    return *m_lastActivity;
}

int CProxyOwner::GetOperationSeconds()
{
    CScopedLock state(&m_stateLock);
    if (m_hardCount == 0 && m_softCount == 0) return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_operationStart).count());
}

bool CProxyOwner::IsCheckDue()
{
    CScopedLock state(&m_stateLock);
    return !m_lastActivity || Clock::now() - *m_lastActivity > std::chrono::seconds(m_checkPeriod);
}

void CProxyOwner::UpdateOnlineState(int status)
{
    if (status == 0) SetOnline();
    // The centre's refusal shows the line works; the validator's sent nothing.
    else if (!IsFinalResult(status))
        SetOffline();
}

void CProxyOwner::SetOnline()
{
    CScopedLock state(&m_stateLock);
    if (m_online) {
        GrowCheckPeriod();
    } else {
        ResetCheckPeriod();
        m_online = true;
    }
    RT_INF("Соединение с ПЦ доступно");
}

void CProxyOwner::SetOffline()
{
    CScopedLock state(&m_stateLock);
    if (m_online) {
        m_online = false;
        ResetCheckPeriod();
    } else {
        GrowCheckPeriod();
    }
    RT_INF("Соединение с ПЦ недоступно");
}

void CProxyOwner::GrowCheckPeriod()
{
    const int step = std::max(kLeastPeriodStep, m_checkPeriod * m_control.PeriodStep / 100);
    m_checkPeriod = std::min(m_checkPeriod + step, m_control.MaxCheckOnlinePeriod);
    LogNextCheck();
}

void CProxyOwner::ResetCheckPeriod()
{
    m_checkPeriod = m_control.MinCheckOnlinePeriod;
    LogNextCheck();
}

void CProxyOwner::LogNextCheck()
{
    const std::int64_t next = m_lastActivityWallMs + static_cast<std::int64_t>(m_checkPeriod) * 1000;
    const ulmarsh::CDateTime local(next / 1000, static_cast<int>(next % 1000));
    RT_INF("Следующая проверка связи %04d/%02d/%02d %02d:%02d:%02d.%03d через %d сек.", local.Year(), local.Month(),
           local.Day(), local.Hour(), local.Minute(), local.Second(), local.Millisecond(), m_checkPeriod);
}

// Threads

int CProxyOwner::TimeLimiterProc(void* context, const std::atomic<bool>& stop)
{
    static_cast<CProxyOwner*>(context)->LimitTime(stop);
    return 0;
}

int CProxyOwner::EchoProc(void* context, const std::atomic<bool>& stop)
{
    static_cast<CProxyOwner*>(context)->WatchConnection(stop);
    return 0;
}

void CProxyOwner::LimitTime(const std::atomic<bool>& stop)
{
    RT_TRACE(trace, "TimeLimiterProc - процедура ограничения времени выполнения");
    RT_INF("Лимит времени на операцию: %d секунд", GetLPCRequestTimeout());
    int lastLogged = 0;
    while (!stop) {
        const int seconds = GetOperationSeconds();
        if (seconds > 0) {
            if (seconds != lastLogged) {
                RT_INF("Время выполнения текущей операции %d секунд", seconds);
                lastLogged = seconds;
            }
            if (seconds >= GetLPCRequestTimeout()) CutRunningOperation();
        }
        SleepUnlessStopped(stop, kPollMs);
    }
}

void CProxyOwner::CutRunningOperation()
{
    RT_INF("время вышло");
    // The try counts and stamps nothing: it only tells that the request has
    // let go. Connections stay refused until then, so a call it starts anew
    // fails at once too.
    do {
        CMorvane::DisableConnections();
        SleepMs(kPollMs);
    } while (!m_hardLock.TryLock());
    m_softLock.Lock();
    CMorvane::EnableConnections();
    m_softLock.Unlock();
    m_hardLock.Unlock();
    RT_INF("Текущая операция прервана");
}

void CProxyOwner::WatchConnection(const std::atomic<bool>& stop)
{
    RT_TRACE(trace, "EchoProc - процедура проверки соединения");
    while (!stop) {
        if (IsCheckDue()) CheckConnection(stop);
        SleepUnlessStopped(stop, kPollMs);
    }
}

void CProxyOwner::CheckConnection(const std::atomic<bool>& stop)
{
    RT_TRACE(trace, "Проверка связи с ПЦ");
    // The soft lock is waited for in steps that watch stop rather than by
    // the guard: whoever switches connect control off joins this thread
    // while holding the locks, and the check must then give up. No
    // reference is taken either: this thread must never drop the object's
    // last one, as the object's teardown joins it.
    if (!TakeLock(m_softLock, m_softCount, true, "Ожидание мягкой блокировки", &stop)) return;
    struct SoftHold
    {
        CProxyOwner& owner;
        ~SoftHold() { owner.Unlock(false); }
    } hold{*this};
    if (stop) return;  // got the line just as connect control was being switched off
    const Clock::time_point start = StampActivity();
    std::string body;
    const int result = CMorvane::liteEcho(m_echoUrl, body);
    if (result == 0) {
        SetOnline();
    } else if (result != kErrConnectionsForbidden) {
        SetOffline();
    } else if (Clock::now() - start >= std::chrono::seconds(GetLPCRequestTimeout())) {
        // Cut by the time limit, not by a request taking the line over.
        SetOffline();
    }
}

}  // namespace loyalty
