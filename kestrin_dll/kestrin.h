// CKestrin: the loyalty core object, the one object a cash-register program
// drives, configured as "QOR".
#pragma once

#include <exception>
#include <string>

#include "batch_loader_interface.h"
#include "cheque_builder_interface.h"
#include "common/exception_boundary.h"
#include "common/linux/PerThreadText.h"
#include "common/linux/ProfileLock.h"
#include "connection_settings.h"
#include "db_client_interface.h"
#include "fennow_interface.h"
#include "func_trace.h"
#include "kestrin_1_10_1_interface.h"
#include "kestrin_1_8_interface.h"
#include "kestrin_base_1_9_interface.h"
#include "kestrin/identifier_reset.h"
#include "kestrin/offline_lists.h"
#include "kestrin_interface.h"
#include "kept_settings.h"
#include "morvane_1_9_interface.h"
#include "morvane_interface.h"
#include "object_ex.h"
#include "smart_interface.h"
#include "undo_stack.h"

namespace loyalty {

namespace engine {
struct CFlaggedOperation;
}

// The four interface bases are plain interfaces, handed out by
// QueryAggregated; one operation of the class serves every version it is
// called through. Settings go straight to the client; the core keeps copies
// for Init (profile directory, name, logging) and the batch uploader. The
// core takes no lock of its own: Init, UnInit and the settings run on the
// caller's thread, one at a time.
class CKestrin : public ulmarsh::CObjectEx,
                 public IKestrin,
                 public IKestrin_1_10_1,
                 public IKestrinBase_1_9<IMorvane_1_9>,
                 public IKestrin_1_8
{
public:
    static constexpr const char* TypeId = "30CE320A-CCCC-40e4-A3A7-D786B409A19E";
    typedef loyalty::CUndoStack<CKestrin> CUndoStack;

    explicit CKestrin(ulmarsh::ISysObject* node);
    // Runs the undo steps still held (each failure logged), then releases
    // what is left.
    ~CKestrin() override;

    // Creates the children "Morvane", "BatchLoader" (unless the attribute
    // DontUseBatchLoader is non-zero), "KestrinDbClient" and "Fennow", and
    // applies the configured settings. -1 when one of the first three is
    // not created; a missing "Fennow" is only logged.
    int OnCreate() override;
    // UnInit, then releases the log manager, the store, the batch uploader
    // and the client.
    void OnDestroy() override;
    // The five core identifiers, each with a reference added; for
    // "loyalty::ICardMapper" the client's answer.
    ulmarsh::Interface* QueryAggregated(const char* id) override;

    // The core's own text for code, else the client's, else the store's;
    // NULL when none knows it.
    const char* GetErrorText(int code) override;
    // CObject's, through every interface version.
    const char* GetLastErrorText(int code) override;

    // IKestrin (all versions), contracts in kestrin_operations.def.
#define KESTRIN_OPERATION(result, name, parameters) result name parameters override;
#include "kestrin_operations.def"
#undef KESTRIN_OPERATION

    // The record handed to the batch uploader, from the kept settings; its
    // texts point into this object.
    void BuildConnectionSettings(ConnectionSettings* out);

private:
    // The kept copies of the record's settings, and the flush time limit.
    struct CKept : CKeptSettings
    {
        int FlushTimeout = 0;
    };

    // Initialisation steps and their undo steps (kestrin_init.cpp). A step
    // that fails throws CException with its code.
    void InitProfile();
    void UnInitProfile();
    void SetUniqueQorID();
    void UnSetUniqueQorID();
    void ConfigureLogging();
    void ReleaseLogging();
    void InitInner();
    void Finalize();
    void LockProfile();
    void UnLockProfile();
    void LogSettings();
    void SetMorvaneVersionInfo();
    void UnSetMorvaneVersionInfo();
    void InitDbClient();
    void UnInitDbClient();
    void InitBatchLoader();
    void UnInitBatchLoader();
    void InitLogMgr();
    void UnInitLogMgr();
    void InitMorvane();
    void UnInitMorvane();
    void InitBackgroundFlush();
    void UnInitBackgroundFlush();
    void InitChequeBuilder();
    void UnInitChequeBuilder();

    // Applies the configuration's settings through the setters.
    void ApplyConfiguredSettings();
    // The value of a setting of that kind in the configuration's attribute.
    const char* Configured(setting_kinds::Text, const char* attribute);
    int Configured(setting_kinds::Int, const char* attribute);
    long long Configured(setting_kinds::Int64, const char* attribute);
    // The configured child name as I, one reference for the caller; NULL
    // when it is not created.
    template <class I>
    I* CreateChild(const char* name);

    // The call frame of an operation traced by trace: body's result, or the
    // code of what it throws, becomes the last error and the trace's status;
    // the core's own exception brings its detail, any other none, as -1.
    template <class Body>
    int Frame(ulmarsh::CFuncTrace& trace, Body&& body);
    // The trace's status "text [detail]" for code.
    void SetTraceStatus(ulmarsh::CFuncTrace& trace, int code);
    // Throws CException(code, the core's text for code, detail).
    [[noreturn]] void Fail(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // The client's detail for code, "" when none.
    const char* ClientDetail(int code);
    // The store's detail for code (the statement's or file's reason), "" when none.
    const char* StoreDetail(int code);
    // One of the ten connection-control operations (kestrin.cpp).
    enum ControlKind
    {
        kCommand,
        kGetter,
        kSetter
    };
    template <class Call>
    int ConnectControl(ControlKind kind, const char* title, Call&& call);
    // A creation forwarder: the client's new object, traced as name.
    template <class I>
    I* ForwardCreate(const char* name, I* (IMorvane::*create)());
    // The ERR line of a core without batch uploader.
    void LogNoBatchLoader();

    // The operation engine (kestrin/), one file per concern. Steps that fail
    // throw CException with the code and the detail of the failure, which
    // the call frame turns into the result.
    //
    // kestrin_engine.cpp, the steps every operation shares:
    // -595 before Init.
    void CheckInitialised();
    // -590 for flags outside 0 to 3.
    void CheckFlags(int flags);
    // -429 when the store has cheque chequeId closed.
    void CheckChequeOpen(const char* chequeId);
    // -429 when the cheque of transaction id's operation is closed.
    void CheckOperationChequeOpen(const char* id);
    // result, or -598 thrown when it is negative.
    int Store(int result);
    // result, or the client's failure thrown with its detail when negative.
    int ClientResult(int result);
    // Checks a call's request and response (response answering IAuthResponse),
    // clears the response and links it to a copy of the request's
    // transaction; the request's identifier is reset when the result ends.
    CIdentifierReset PrepareCall(ulmarsh::Interface* request, ulmarsh::Interface* response);
    // Whether request allows offline handling; one without IQueryInfo does
    // not (logged at ASSERT).
    bool IsOfflineAllowed(ulmarsh::Interface* request);
    // Sends every stored reversal still waiting, the core's held ones first;
    // the first one left unanswered is thrown with its code.
    void PreUploadReverses();
    // A new stored operation; -1 when "DbOperation" cannot be made.
    ulmarsh::SI<IDbOperation> MakeDbOperation(const char* type, ulmarsh::Interface* request,
                                              ulmarsh::Interface* response, int flags, OperationStatus status,
                                              const char* chequeId);
    // The same, stored and locked before anything is sent.
    ulmarsh::SI<IDbOperation> RegisterOperation(const char* type, ulmarsh::Interface* request,
                                                ulmarsh::Interface* response, int flags, OperationStatus status,
                                                const char* chequeId);
    // Decides the status from ExtendedErrorCode, reverses at once what may
    // not wait, runs the cheque script and writes the row back released.
    void FinishOperation(IDbOperation* operation, bool reverseAtOnce);
    // The script named after the operation ("AuthPointsCheque" ...).
    void RunOperationChequeScript(IDbOperation* operation);
    // Puts the cheque builder's text for script into the response's
    // ChequeMessage; nothing without a cheque builder or a text.
    void BuildChequeMessage(const char* script, ulmarsh::Interface* request, ulmarsh::Interface* response,
                            bool success);

    // kestrin_operations.cpp, the stored operations:
    int FlaggedOperation(const engine::CFlaggedOperation& kind, ulmarsh::Interface* request,
                         ulmarsh::Interface* response, int flags, const char* chequeId);
    // Records the client's result on the registered operation and finishes
    // it; its ErrorCode, thrown with the client's detail when negative.
    int Finish(IDbOperation* operation, int result, bool reverseAtOnce);
    template <class Call>
    int PlainOperation(const char* name, bool reversible, ulmarsh::Interface* request, ulmarsh::Interface* response,
                       Call&& call);

    // kestrin_offline.cpp: keeps the operation in the offline list; 1.
    int OfflineOperation(const char* type, ulmarsh::Interface* request, ulmarsh::Interface* response, int flags,
                         const char* chequeId);
    // Commits at once (flags 3): the commit's failure, with the entries
    // added since mark dropped, or result.
    int CommitAtOnce(int flags, const COfflineLists::CMark& mark, int result);

    // kestrin_reversal.cpp:
    int Reversal(ulmarsh::Interface* transaction, ulmarsh::SI<IDbOperation>& operation, int flags);
    int OnlineReversal(ITransaction* transaction, ulmarsh::SI<IDbOperation>& operation, int flags);
    int SendReversal(ITransaction* transaction, IDbOperation* operation, OperationStatus previous, int flags);
    void OfflineReversal(ITransaction* transaction, ulmarsh::SI<IDbOperation>& operation, const char* cause);
    ulmarsh::SI<IDbOperation> MakeFakeOperation(ITransaction* transaction);

    // kestrin_information.cpp: GetInfo, GetInfo_V1 and GetInfoDeals with a
    // request.
    template <class Call>
    int InformationRequest(const char* name, bool preUpload, const char* script, ulmarsh::Interface* request,
                           ulmarsh::Interface* response, Call&& call);
    // Gives up the row locks of the offline lists before the store goes.
    void ReleaseOfflineLocks()
    {
        m_offline.DropLocks();
    }

    // Children; released by OnDestroy, or at destruction after the undo
    // steps, which may still need them.
    ulmarsh::SI<IMorvane> m_client;
    ulmarsh::SI<IDBClient> m_store;
    ulmarsh::SI<IBatchLoader> m_batchLoader;
    ulmarsh::SI<IFennow> m_logManager;
    CKept m_kept;
    // Kept across calls, UnInit and Init; emptied by the commit and the
    // cancellation only.
    COfflineLists m_offline;
    CProfileLock m_profileLock;
    bool m_initialised;
    // The register's thread and a flushing thread may both ask.
    CPerThreadText m_errorMessages;
    CPerThreadText m_lastErrorMessages;
    std::string m_version;
    // Destroyed before every member above, which the undo steps they still
    // hold use (the offline lists, the profile lock, the children).
    CUndoStack m_outer;
    CUndoStack m_inner;
    // Present only between InitChequeBuilder and its undo.
    ulmarsh::SI<IChequeBuilder> m_chequeBuilder;
};

template <class I>
I* CKestrin::CreateChild(const char* name)
{
    ulmarsh::IFactory* factory = GetFactory();
    if (factory == nullptr) return nullptr;
    return static_cast<I*>(factory->CreateObject(name, I::IID, static_cast<ulmarsh::IObject*>(this)));
}

template <class Body>
int CKestrin::Frame(ulmarsh::CFuncTrace& trace, Body&& body)
{
    const auto handlers = BoundaryHandlers{
        [this](const ulmarsh::CException& e) { return SetError(e); },
        [this](const auto&...) { return SetError(-1, nullptr); },
    };
    const int result = AtExceptionBoundary<ulmarsh::CException>([&] { return SetError(body(), nullptr); }, handlers);
    SetTraceStatus(trace, result);
    return result;
}

}  // namespace loyalty
