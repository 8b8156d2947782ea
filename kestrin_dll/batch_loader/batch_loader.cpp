/*
 * Sends stored operations to the centre in passes bounded by a time limit, started at intervals by
 * the upload thread or by ProcessDelayedOperations on the caller's thread. Both ways lead to Pass,
 * which lets one pass at a time use the shared client, gives it the settings, initialises it and
 * un-initialises it at the end. A pass sends the delayed reversals first and the batches after
 * them. Each packet is selected, checked, sent and then written back to the store when its scope
 * ends. The deadline is fixed once at the start of a pass and handed down, and the client's
 * timeout is cut to what remains of it.
 */
#include "batch_loader.h"

#include <time.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "_log_client.h"
#include "common/date_time_text.h"
#include "common/dynamic_library.h"
#include "common/exception_boundary.h"
#include "common/result_codes.h"
#include "common/text_or_empty.h"
#include "version_info.h"
#include "exception.h"
#include "extension_interface.h"
#include "factory_interface.h"
#include "common/kill_point.h"
#include "morvane_batch_load_interface.h"
#include "object_collection_interface.h"
#include "operation_status.h"
#include "query_info_interface.h"
#include "stored_reversal.h"
#include "thread_mgr_interface.h"

namespace loyalty {

using ulmarsh::SI;

namespace {

// In seconds: the interval between the starts of background passes and, through Start, the time
// limit of each.
constexpr int kDefaultPeriod = 300;

// The places of the client's settings given before each pass.
constexpr int kUploadedPlaces[] = {
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    uploaded,
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"
};
static_assert(IsFullOrder(kUploadedPlaces), "every setting is given to the client in a place of its own");

// The client is initialised for one pass and un-initialised when the pass
// ends, an exception included.
class CClientSession
{
public:
    explicit CClientSession(IMorvane* client) : m_client(client) {}
    ~CClientSession() { m_client->UnInit(); }
    CClientSession(const CClientSession&) = delete;
    CClientSession& operator=(const CClientSession&) = delete;

private:
    IMorvane* m_client;
};

}  // namespace

// One packet while it is handled: however it ends, its rows are written back
// (and released), "Complete" when it was sent.
class CBatchLoader::CPacket
{
public:
    explicit CPacket(CBatchLoader& loader) : m_loader(loader) {}
    ~CPacket()
    {
        // A destructor must not let an exception out, least of all while another one is unwinding,
        // so a failed write is only logged.
        try {
            m_loader.CommitPacket(rows, sent);
        } catch (const std::exception& e) {
            ulmarsh::CLogMessage(m_loader.GetLogger(), ulmarsh::LOG_ERR, __FILE__, __LINE__)
                .Write("Ошибка при фиксации пакета: %s", e.what());
        }
    }
    CPacket(const CPacket&) = delete;
    CPacket& operator=(const CPacket&) = delete;

    // Filled by the select and shortened by CheckPacket; whatever is still here at the end of the
    // scope is written back.
    DbOperationList rows;
    // Set only when every row was accepted. After a row-by-row sending with refusals it stays
    // false, so that CommitPacket does not turn rows marked Error into Complete.
    bool sent = false;

private:
    CBatchLoader& m_loader;
};

CBatchLoader::CConnectionSettings::CConnectionSettings() : m_record{}
{
    PointAtKept(m_kept, m_record);
}

CBatchLoader::CConnectionSettings& CBatchLoader::CConnectionSettings::operator=(const CConnectionSettings& other)
{
    // Goes through the record, so that this object points its record at its own m_kept and not at
    // the other's.
    return *this = other.m_record;
}

CBatchLoader::CConnectionSettings& CBatchLoader::CConnectionSettings::operator=(const ConnectionSettings& settings)
{
    if (&settings == &m_record) return *this;
    KeepSettings(settings, m_kept);
    // This brings in the pointers of the source record as they are, so PointAtKept has to come
    // after it.
    m_record = settings;
    PointAtKept(m_kept, m_record);
    return *this;
}

CBatchLoader::CBatchLoader(ulmarsh::ISysObject* node) : CBatchLoader(node, CPacketLengthChoice::Draw()) {}

CBatchLoader::CBatchLoader(ulmarsh::ISysObject* node, CPacketLengthChoice::Draw draw)
    : ulmarsh::CObject(node),
      ulmarsh::CLogClient(this),
      ulmarsh::CInterfaceImpl<IBatchLoader>(node),
      m_choice([this] { return GetLogger(); }, std::move(draw)),
      m_period(kDefaultPeriod)
{
}

int CBatchLoader::OnCreate()
{
    QOR_TRACE(trace, "CBatchLoader::OnCreate");
    if (!m_client.Create("BatchLoaderMorvane", this)) {
        QOR_LOG_ERR("ошибка при создании объекта Morvane");
        return -1;
    }
    if (!m_store.Create("BatchLoaderDbClient", this)) {
        QOR_LOG_ERR("ошибка при создании объекта DbClient");
        return -1;
    }
    return 0;
}

void CBatchLoader::OnDestroy()
{
    // The store goes first and the client last, the reverse of the order in OnCreate.
    QOR_TRACE(trace, "CBatchLoader::OnDestroy");
    m_store.Release();
    m_client.Release();
}

const char* CBatchLoader::GetErrorText(int)
{
    // The code passed in is ignored: the text is the one stored last. The pointer leads into
    // m_errorDescription, so it holds only until that text is next changed.
    CScopedLock lock(&m_textMutex);
    return m_errorDescription.c_str();
}

const char* CBatchLoader::GetLastErrorText(int)
{
    CScopedLock lock(&m_textMutex);
    return m_secondText.c_str();
}

int CBatchLoader::Lock()
{
    // A mutex apart from m_passMutex: holding it does not hold back a pass.
    return m_lockMutex.Lock();
}

int CBatchLoader::Unlock()
{
    return m_lockMutex.Unlock();
}

int64_t CBatchLoader::NowMs()
{
    // The steady clock does not follow changes of the system time, so deadlines and intervals
    // built on it cannot jump.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class Body>
int CBatchLoader::Guarded(Body&& body)
{
    // An ulmarsh::CException keeps its own code and text through SetError; anything else becomes
    // -1 with a general text. Without an exception the body's result is returned as it is.
    const auto handlers = BoundaryHandlers{
        [this](const ulmarsh::CException& e) { return SetError(e); },
        [this](const auto&...) { return SetError(-1, "неизвестная ошибка"); },
    };
    return AtExceptionBoundary<ulmarsh::CException>(body, handlers);
}

int CBatchLoader::Init()
{
    QOR_TRACE(trace, "Инициализация объекта Batchloader");
    return Guarded([&] {
        CLogClient::Init(this);
        if (m_store->Init() < 0) return kErrStoreFailed;
        int major = 0, minor = 0, build = 0, contentIndex = 0;
        CVersionTool versionTool(GetModuleDirectory(nullptr, nullptr).c_str());
        const bool server = GetIntAttribute("ApplicationType", 0) == 1;
        if (versionTool.GetQorVersion(&major, &minor, &build, &contentIndex, server) < 0) {
            QOR_LOG_ERR("Ошибка при определении версии QOR (%s)", versionTool.GetLastErrorText());
            // An unknown version is not a failure of Init: the client then simply gets no
            // ClientSoftInfo extension from here.
            return 0;
        }
        // The content index is shown as two groups of four digits: 12345 gives 0001-2345.
        QOR_LOG_INF("Версия QOR: %d.%d.%d.%04d-%04d", major, minor, build, contentIndex / 10000, contentIndex % 10000);
        const int version[] = {major, minor, build, contentIndex};
        const char* const names[] = {"MajorVersion", "MinorVersion", "Build", "ContentIndex"};
        ulmarsh::IObjectCollection* extensions = m_client->GetExtensions();
        SI<IExtension> extension;
        if (extensions == nullptr || !extension.Create("Extension", this)) ulmarsh::ThrowNullInterface();
        // A repeated Init would otherwise add the extension a second time.
        extensions->Clear();
        extension->SetType("ClientSoftInfo");
        extension->SetCritical(false);
        extension->AddParam("ClientType", "QOR");
        for (int i = 0; i < 4; ++i) extension->AddParam(names[i], std::to_string(version[i]).c_str());
        extensions->Add(extension.Get());
        return 0;
    });
}

int CBatchLoader::UnInit()
{
    {
        QOR_TRACE(trace, "Деинициализация объекта Batchloader");
        // The store is missing when OnCreate failed before making it.
        if (m_store.Get() != nullptr) m_store->UnInit();
    }
    MarkNotAttached();
    return 0;
}

int CBatchLoader::Start(const ConnectionSettings* settings)
{
    // A running thread keeps the settings it was started with; the new ones are not taken over.
    if (m_thread.IsRunning()) return 0;
    if (settings == nullptr) return ulmarsh::kErrNullInterface;
    m_settings = *settings;
    // A background pass may last one interval at most, whatever limit the given settings carry.
    // This and the copy above must be done before the thread starts, since it reads m_settings
    // without a lock.
    m_settings.SetUploadTimeLimit(m_period);
    const int result = m_thread.Start(&CBatchLoader::ThreadLoop, this);
    if (result < 0)
        QOR_LOG_ERR("Ошибка при запуске потока фоновой выгрузки батчей GetLastError = %d", m_thread.GetLastError());
    return result;
}

int CBatchLoader::Stop()
{
    if (!m_thread.IsRunning()) return 0;
    // Read before the stop, because the id is still needed below to unregister the thread once it
    // has ended.
    const pthread_t thread = m_thread.GetThreadId();
    // Cuts a connection in progress on the upload thread, so the join
    // does not wait for the centre.
    m_client->DisableConnections();
    const int result = m_thread.Stop(0);
    // Connections are allowed again even when the stop failed, because direct passes use the same
    // client.
    m_client->EnableConnections();
    if (result < 0) {
        QOR_LOG_ERR("Ошибка при остановке потока фоновой выгрузки батчей GetLastError = %d", m_thread.GetLastError());
        return result;
    }
    SI<ulmarsh::IThreadMgr> threads(GetFactory());
    if (threads.Get() != nullptr) threads->UnregisterThread(static_cast<ulmarsh::ThreadId>(thread));
    return 0;
}

int CBatchLoader::ThreadLoop(void* context, const std::atomic<bool>& stop)
{
    static_cast<CBatchLoader*>(context)->RunThread(stop);
    return 0;
}

void CBatchLoader::RunThread(const std::atomic<bool>& stop)
{
    QOR_TRACE(trace, "Поток обслуживания сеансов связи в фоновом режиме");
    const StopRequest stopRequested = [&stop] { return stop.load(); };
    // The first pass starts at once, however long the system has been up.
    bool first = true;
    int64_t lastStart = 0;
    while (!stop) {
        const int64_t now = NowMs();
        // Intervals run from start to start: with a period of 300 and a pass begun at 1000 ms, the
        // next begins once the clock is past 301000 ms. A pass that lasts longer than the interval
        // is followed by another almost at once. The cast keeps the product from overflowing an
        // int.
        if (first || now - lastStart > static_cast<int64_t>(m_period) * 1000) {
            first = false;
            Pass(&m_settings.Get(), stopRequested);
            lastStart = now;
        }
        // The short sleep bounds how long a stop request goes unnoticed between passes.
        SleepMs(10);
    }
}

// Runs a pass on the calling thread. A null stopFlag means no stop is ever asked for. The flag is
// looked at only after a packet has been handled, so reversals are not cut short by it, and a flag
// set beforehand still lets one packet go.
int CBatchLoader::ProcessDelayedOperations(const ConnectionSettings* settings, const char* stopFlag)
{
    // The caller may set the byte from another thread.
    return Pass(settings,
                [stopFlag] { return stopFlag != nullptr && __atomic_load_n(stopFlag, __ATOMIC_RELAXED) != 0; });
}

int CBatchLoader::Pass(const ConnectionSettings* settings, const StopRequest& stop)
{
    QOR_TRACE(trace, "Обработка отложенных операций");
    // A pass that ends without an exception describes its result only when it did not run on the
    // upload thread, so that background passes do not replace the text meant for a direct caller.
    return Guarded([&] {
        // Stays 1, the result for an expired limit, when the wait for the mutex uses up the time.
        int result = 1;
        {
            if (settings == nullptr) ulmarsh::ThrowNullInterface();
            CConnectionSettings copy;
            copy = *settings;
            const int64_t called = NowMs();
            // The wait for a running pass counts against the time limit, and
            // ends with it: a pass held by a silent centre must not hold a flush.
            const int64_t deadline = called + static_cast<int64_t>(copy.Get().UploadTimeLimit) * 1000;
            CScopedLock pass(&m_passMutex, true);
            while (!pass.TryLock() && NowMs() <= deadline) SleepMs(10);
            // The wait above ends either with the mutex taken or with the deadline passed. As the
            // clock never goes back, getting through this test means the mutex is held; a mutex
            // won too late is given up unused.
            if (NowMs() <= deadline) {
                // Repeated for every pass and before Init, because background and direct passes
                // share one client but may bring different settings.
                GiveClientSettings(copy.Get(), COwnSettings{TimeoutUntil(deadline)});
                if (m_client->Init() < 0) {
                    result = kErrClientInitFailed;
                } else {
                    // Made only after a successful Init, so that UnInit is called for an
                    // initialised client alone.
                    CClientSession session(m_client.Get());
                    result = RunUploadPass(deadline, stop);
                }
            }
        }
        // The pass mutex is released before the description is written.
        if (!pthread_equal(m_thread.GetThreadId(), system_api::CThread::GetCurrentThreadId())) SetErrorText(result);
        return result;
    });
}

void CBatchLoader::GiveClientSettings(const ConnectionSettings& settings, const COwnSettings& own)
{
    // The settings list is expanded into one test per setting, and in each turn only the setting
    // whose place matches calls its setter. The setters therefore run in the order of the places,
    // not of the list: entries with places 2, 1, 3 are given second, first, third.
    for (int place = 1; place <= ListedCount(kUploadedPlaces); ++place) {
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    if (place == (uploaded)) m_client->Set##name(settings.name);
// These settings are not taken from the caller's record but from own, which Pass fills with the
// timeout computed for this pass.
#define CONNECTION_SETTING_UNRECORDED(kind, name, stored, forwarded, result, logged, listed, configured, applied, \
                                      uploaded)                                                                   \
    if (place == (uploaded)) m_client->Set##name(own.name);
#include "connection_settings.def"
    }
}

int CBatchLoader::TimeoutUntil(int64_t deadlineMs)
{
    // Rounded up to whole seconds and never below 1, even when the deadline has passed: 1000 ms or
    // less gives 1, 1001 ms gives 2, 2500 ms gives 3.
    const int64_t left = deadlineMs - NowMs();
    if (left <= 1000) return 1;
    const int64_t seconds = (left + 999) / 1000;
    return seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds);
}

int CBatchLoader::RunUploadPass(int64_t deadlineMs, const StopRequest& stop)
{
    QOR_TRACE(trace, "Сеанс связи с ПЦ");
    QOR_LOG_INF("Лимит времени %d сек", TimeoutUntil(deadlineMs));
    int result = SendDelayedReverses(deadlineMs);
    // Batches are sent only after SendDelayedReverses has returned 0; if it broke off, they wait
    // for a later pass.
    if (result == 0) result = UploadBatches(deadlineMs, stop);
    return result;
}

int CBatchLoader::SendDelayedReverses(int64_t deadlineMs)
{
    QOR_TRACE(trace, "Отправка отложенных отмен");
    int count = 0;
    int last = 0;
    for (;;) {
        DbOperationList rows;
        // Rows are selected again in each turn, and an empty selection is the normal way out: it
        // returns 0 even after reversals were sent, so that the batches can follow.
        last = m_store->SelectByStatus(StatusName(OperationStatus::NeedReverse), rows, 1, 1, false);
        if (last < 0) break;
        if (rows.empty()) {
            QOR_LOG_INF("Отложенные отмены отсутствуют");
            return 0;
        }
        SI<IDbOperation> row = rows.front();
        const int reverse = SendStoredReversal(m_client.Get(), row.Get());
        last = reverse;
        // Without a final result the row is written back and the loop ends, leaving the remaining
        // reversals to the next pass.
        if (!IsFinalResult(reverse)) {
            QOR_LOG_WAR(
                "Отправка отмены не удалась (%s) - будет повторная предпринята попытка в следующем сеансе связи",
                TextOrEmpty(m_client->GetErrorText(reverse)));
            m_store->UpdateOperation(row.Get(), 0);
            break;
        }
        m_store->UpdateOperation(row.Get(), 0);
        ++count;
        if (NowMs() > deadlineMs) {
            QOR_LOG_INF("Истекло время выполнения сеанса связи");
            break;
        }
        // The next reversal may use only the time still left of the pass.
        m_client->SetSendRecvTimeout(TimeoutUntil(deadlineMs));
    }
    // Reached only when the loop broke off. Some reversals handled gives 1, even if a later one
    // failed; with none handled the failure itself is returned.
    if (count > 0) {
        QOR_LOG_INF("Успешно обработано %d отмен", count);
        return 1;
    }
    return last;
}

int CBatchLoader::UploadBatches(int64_t deadlineMs, const StopRequest& stop)
{
    QOR_TRACE(trace, "Выгрузка батча");
    if (NowMs() >= deadlineMs) {
        QOR_LOG_INF("Истекло время выполнения сеанса связи");
        return 1;
    }
    if (m_store->IsDelayedEmpty()) {
        QOR_LOG_INF("Таблица операций пустая");
        return 0;
    }
    m_client->SetSendRecvTimeout(TimeoutUntil(deadlineMs));
    // Tries the connection before any row is selected, so that a dead link ends the pass without
    // touching the store's rows.
    int rc = m_client->Echo();
    if (rc < 0) return rc;
    // No packet has been timed yet, hence 0.0 seconds per operation.
    m_choice.UpdateBatchLimit(static_cast<int>((deadlineMs - NowMs()) / 1000), 0.0);
    int sum = 0;
    // Becomes 0 only when a selection comes back empty, that is, when nothing is left to send.
    int last = -1;
    do {
        const int length = m_choice.ChoosePacketLength();
        // Declared before the selection, so that its destructor writes the rows back on every way
        // out of this turn: break, continue or exception.
        CPacket packet(*this);
        rc = m_store->SelectForBatch(packet.rows, 1, length, false);
        if (rc < 0) break;
        if (packet.rows.empty()) {
            QOR_LOG_INF("Все отложенные операции отправлены");
            last = 0;
            break;
        }
        QOR_KILL_POINT("batch.stamped");
        const int count = CheckPacket(packet.rows);
        // Every row was rejected and has already been written back as Error by CheckPacket. The
        // continue goes to the stop test at the foot of the loop, and then the next rows are
        // selected.
        if (count == 0) {
            last = -1;
            continue;
        }
        if (NowMs() >= deadlineMs) {
            QOR_LOG_INF("Истекло время выполнения сеанса связи");
            // The rows just selected go back to the store unsent.
            rc = 1;
            break;
        }
        m_client->SetSendRecvTimeout(TimeoutUntil(deadlineMs));
        QOR_LOG_INF("Прочитано %d операций для отложенной выгрузки ", count);
        int accepted = 0;
        rc = SendPacket(packet.rows, deadlineMs, accepted);
        // Added before the result is looked at, because a row-by-row sending can accept some rows
        // and still end in a failure.
        sum += accepted;
        if (rc < 0) {
            QOR_LOG_ERR("Выгрузка батча не удалась - будет предпринята попытка отправить пакет в следующий раз ");
            break;
        }
        packet.sent = accepted == count;
        last = -1;
        QOR_KILL_POINT("batch.answered");
    } while (!stop());
    m_choice.LogPacketForecast();
    // The order of these tests decides the result. An emptied table gives 0. Otherwise anything
    // accepted gives 1, even after an error: with 20 rows accepted and the next packet failing,
    // the answer is 1. The error code is returned only when nothing got through.
    if (last == 0) return 0;
    if (sum > 0) return 1;
    return rc;
}

int CBatchLoader::SendPacket(DbOperationList& rows, int64_t deadlineMs, int& accepted)
{
    // Keeps the request references alive while the bare pointers in requests are in use.
    std::vector<SI<IQueryInfo>> held;
    std::vector<IQueryInfo*> requests;
    for (const SI<IDbOperation>& row : rows) {
        held.emplace_back(row->GetRequest());
        requests.push_back(held.back().Get());
    }
    const int count = static_cast<int>(requests.size());
    const int rc = UploadPacket(requests.data(), count, deadlineMs, true);
    if (rc >= 0) {
        accepted = count;
        return rc;
    }
    // Only a refusal by the centre leads to sending row by row; after other failures the packet is
    // left for another try. A single row is not repeated, as that would be the same request again.
    if (count < 2 || !IsCentreRefusal(rc)) return rc;
    // The centre refused the packet as a whole: one row it never accepts
    // would hold back every row behind it for good, so each row goes alone.
    return SendOneByOne(rows, deadlineMs, rc, accepted);
}

// Sends each row alone and sets its status here, since the packet as a whole will not count as
// sent unless all are accepted. For accepted, refused, accepted the result is 0 with two accepted
// and the middle row marked Error. When all three are refused, no row is marked and the refusal of
// the packet is returned.
int CBatchLoader::SendOneByOne(DbOperationList& rows, int64_t deadlineMs, int refusal, int& accepted)
{
    QOR_TRACE(trace, "Поштучная отправка отклонённого пакета");
    // Refusals are collected and judged after the loop, because only an accepted row shows that
    // the fault lies with single rows. The bare pointers stay good as long as rows holds the
    // operations.
    std::vector<std::pair<IDbOperation*, int>> refused;
    int failure = 0;
    for (const SI<IDbOperation>& row : rows) {
        if (NowMs() >= deadlineMs) {
            QOR_LOG_INF("Истекло время выполнения сеанса связи");
            failure = 1;
            break;
        }
        m_client->SetSendRecvTimeout(TimeoutUntil(deadlineMs));
        SI<IQueryInfo> request(row->GetRequest());
        IQueryInfo* requests[] = {request.Get()};
        // Left out of the statistics: the timing of single rows would distort the choice of packet
        // length.
        const int rc = UploadPacket(requests, 1, deadlineMs, false);
        if (rc >= 0) {
            SetStatus(row.Get(), OperationStatus::Complete);
            ++accepted;
        } else if (IsCentreRefusal(rc)) {
            refused.emplace_back(row.Get(), rc);
        } else {
            // Any other failure ends the sending; the rows behind this one keep their status.
            failure = rc;
            break;
        }
    }
    // With nothing accepted the refusal concerns the terminal, not a row.
    if (accepted == 0) return failure != 0 ? failure : refusal;
    for (const auto& [row, code] : refused) {
        QOR_LOG_WAR("Операция ID:%s отклонена ПЦ (%d)", row->GetID(), code);
        SetStatus(row, OperationStatus::Error);
        row->SetErrorCode(code);
        row->SetExtendedErrorCode(code);
    }
    return failure;
}

int CBatchLoader::UploadPacket(IQueryInfo** requests, int count, int64_t deadlineMs, bool countStatistics)
{
    SI<IMorvaneBatchLoad> batchLoad(m_client.Get());
    const int64_t start = NowMs();
    const int rc = batchLoad->BatchLoad(requests, count);
    const int64_t end = NowMs();
    if (!countStatistics) return rc;
    if (rc < 0) {
        // Only a missing answer counts against the packet length; other errors still return their
        // code but do not change the count of failures.
        if (rc == kErrAnswerTimeout) m_choice.CountPacketFailure(count);
        QOR_LOG_INF("Произошла ошибка при отправке пакета операций: BatchLimit = %d", m_choice.GetBatchLimit());
    } else if (rc == 0) {
        m_choice.CountPacketSuccess(count);
        // Milliseconds for the packet into seconds per operation: 20 operations in 5000 ms give
        // 0.25.
        const double secondsPerOp = static_cast<double>(end - start) / (count * 1000.0);
        const int left = static_cast<int>((deadlineMs - NowMs()) / 1000);
        m_choice.UpdateBatchLimit(left, secondsPerOp);
        QOR_LOG_INF("Успешная выгрузка пакета: BatchLimit = %d", m_choice.GetBatchLimit());
        QOR_LOG_INF("Время выгрузки одной операции: %f сек. оставшееся время: %d сек", secondsPerOp, left);
    }
    return rc;
}

int CBatchLoader::CheckPacket(DbOperationList& rows)
{
    QOR_TRACE(trace, "Проверка пакета операций");
    DbOperationList rejected;
    for (auto row = rows.begin(); row != rows.end();) {
        // A request that cannot go into a packet counts as invalid too.
        const bool packable = SI<IQueryInfo>((*row)->GetRequest()).Get() != nullptr;
        // Only kErrInvalidRequest rejects a row; with any other answer of the validation it stays
        // in the packet.
        if (packable && m_client->ValidateRequest((*row)->GetRequest(), false) != kErrInvalidRequest) {
            ++row;
            continue;
        }
        SetStatus(row->Get(), OperationStatus::Error);
        (*row)->SetErrorCode(kErrInvalidRequest);
        // The iterator is advanced before its old value is spliced away. Advanced afterwards, it
        // would walk on in rejected instead of rows.
        rejected.splice(rejected.end(), rows, row++);
    }
    // The rejected rows have left the packet, so its final write would miss them; they are stored
    // here.
    if (!rejected.empty()) m_store->UpdateOperations(rejected, 0);
    return static_cast<int>(rows.size());
}

int CBatchLoader::CommitPacket(DbOperationList& rows, bool sent)
{
    QOR_TRACE(trace, "Фиксация пакета операций");
    if (rows.empty()) return 0;
    // For an unsent packet the rows are written with the status they have now, which includes
    // those set one by one.
    if (sent)
        for (const SI<IDbOperation>& row : rows) SetStatus(row.Get(), OperationStatus::Complete);
    m_store->UpdateOperations(rows, 0);
    QOR_KILL_POINT("batch.committed");
    return 0;
}

void CBatchLoader::SetErrorText(int code)
{
    CScopedLock lock(&m_textMutex);
    switch (code) {
        case kErrClientInitFailed:
            m_errorDescription = "Ошибка инициализации протокола SSL";
            break;
        case 1:
            m_errorDescription = "Операция успешно выполнена, но истек лимит времени";
            break;
        case kErrStoreFailed:
            m_errorDescription = "Ошибка при обращении к базе данных";
            break;
        default:
            // Covers 0 and all remaining codes with the client's text, or an empty one when there
            // is no client or it returns null.
            m_errorDescription = TextOrEmpty(m_client.Get() != nullptr ? m_client->GetErrorText(code) : nullptr);
    }
    // The second text would otherwise still describe an earlier error beside the new description.
    m_secondText.clear();
}

}  // namespace loyalty
