// CBatchLoader: the background uploader of the operations the core could not
// send at the time of the cash register's call.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "batch_loader_interface.h"
#include "common/linux/threading.h"
#include "db_client_interface.h"
#include "interface_impl.h"
#include "kept_settings.h"
#include "log_client.h"
#include "morvane_interface.h"
#include "object.h"
#include "packet_length_choice.h"
#include "smart_interface.h"

namespace loyalty {

class IQueryInfo;

// A pass sends the reversals waiting ("NeedReverse") one by one, then the
// "Delayed" and "Authorized" operations of closed cheques in packets through
// its own client "BatchLoaderMorvane" and store "BatchLoaderDbClient". Passes
// run on the upload thread every period and on demand (the core's Flush);
// the pass mutex runs them one at a time. No row is lost: every selected row
// is written back when its packet or reversal ends, and rows become
// "Complete" or "Cancelled" only after the centre answered.
//
// Pass timing (period, deadline, the wait for the pass mutex, the time per
// operation) reads a monotonic clock, so setting the wall clock neither
// stops nor stretches passes; only ReverseDateTime is local time.
class CBatchLoader : public ulmarsh::CObject, public ulmarsh::CLogClient, public ulmarsh::CInterfaceImpl<IBatchLoader>
{
public:
    static constexpr const char* TypeId = "DEC7649A-C6B7-48cc-A4D4-7C5D6721A918";

    // The uploader's own copy of a ConnectionSettings: the texts live in
    // owned strings, so the copy outlives whatever the core does with its own.
    class CConnectionSettings
    {
    public:
        CConnectionSettings();
        CConnectionSettings(const CConnectionSettings& other) { *this = other; }
        CConnectionSettings& operator=(const CConnectionSettings& other);
        CConnectionSettings& operator=(const ConnectionSettings& settings);
        const ConnectionSettings& Get() const { return m_record; }
        void SetUploadTimeLimit(int seconds) { m_record.UploadTimeLimit = seconds; }

    private:
        ConnectionSettings m_record;
        CKeptSettings m_kept;
    };

    explicit CBatchLoader(ulmarsh::ISysObject* node);

    // Creates the children; -1 when either cannot be created.
    int OnCreate() override;
    // Releases them; the thread must have been stopped (the core does).
    void OnDestroy() override;

    // The last outside pass's description, whatever the code.
    const char* GetErrorText(int code) override;
    // Always the empty text.
    const char* GetLastErrorText(int code) override;

    int Lock() override;
    int Unlock() override;
    // The core's entry (Flush); a non-zero byte behind stopFlag ends the pass
    // after the current packet.
    int ProcessDelayedOperations(const ConnectionSettings* settings, const char* stopFlag) override;
    // 0 and nothing changed when the thread already runs.
    int Start(const ConnectionSettings* settings) override;
    int Stop() override;
    void SetPeriod(int seconds) override { m_period = seconds; }
    int GetPeriod() override { return m_period; }
    // Opens the store and gives the client the client-software extension;
    // -569 when the store does not open.
    int Init() override;
    int UnInit() override;

protected:
    // Packet lengths drawn by draw instead of CRandom; tests choose them.
    CBatchLoader(ulmarsh::ISysObject* node, CPacketLengthChoice::Draw draw);
    // Milliseconds of a monotonic clock; tests give their own.
    virtual int64_t NowMs();

private:
    class CPacket;
    // The stop request of the running pass.
    using StopRequest = std::function<bool()>;

    // body's result; what it throws becomes the last error: the kit's own
    // exception with its code and text, anything else -1 "неизвестная
    // ошибка"; the error description is not touched.
    template <class Body>
    int Guarded(Body&& body);

    static int ThreadLoop(void* context, const std::atomic<bool>& stop);
    void RunThread(const std::atomic<bool>& stop);
    int Pass(const ConnectionSettings* settings, const StopRequest& stop);
    int RunUploadPass(int64_t deadlineMs, const StopRequest& stop);
    int SendDelayedReverses(int64_t deadlineMs);
    int UploadBatches(int64_t deadlineMs, const StopRequest& stop);
    // Sends the rows left after the check as one packet; accepted counts
    // the rows the centre took. UploadPacket's result, unless the centre
    // refused several rows together: then SendOneByOne's.
    int SendPacket(DbOperationList& rows, int64_t deadlineMs, int& accepted);
    // Sends rows one per BatchLoad after the centre refused them together,
    // changing no statistics. Accepted rows become "Complete"; when any was
    // accepted, each row refused alone becomes "Error" with the refusal as
    // ErrorCode and ExtendedErrorCode; when none was, every row stays as it
    // was. 0 when every row was answered and some accepted; refusal when
    // none was; else what ended the run (1 at the deadline, or the failure
    // that was no refusal), the rows from there on unchanged.
    int SendOneByOne(DbOperationList& rows, int64_t deadlineMs, int refusal, int& accepted);
    int UploadPacket(IQueryInfo** requests, int count, int64_t deadlineMs, bool countStatistics);
    // Moves the rows whose requests fail validation to "Error" (-584) and
    // stores them; the number of rows left.
    int CheckPacket(DbOperationList& rows);
    int CommitPacket(DbOperationList& rows, bool sent);
    void SetErrorText(int code);
    // Seconds for the client's send and receive: what is left until
    // deadlineMs, rounded up, never below 1 (0 means no limit to the SOAP
    // runtime, and a negative value microseconds).
    int TimeoutUntil(int64_t deadlineMs);
    // Every setting of the record and own to the client.
    void GiveClientSettings(const ConnectionSettings& settings, const COwnSettings& own);
    void GiveClientSoftwareExtension();

    CPacketLengthChoice m_choice;
    ulmarsh::SI<IMorvane> m_client;
    ulmarsh::SI<IDBClient> m_store;
    system_api::CThread m_thread;
    CConnectionSettings m_settings;
    std::atomic<int> m_period;
    std::string m_errorDescription;
    std::string m_secondText;
    CMutex m_lockMutex;
    CMutex m_passMutex;
    CMutex m_textMutex;
};

}  // namespace loyalty
