// CKestrin: the loyalty core object, the one object a cash-register program
// drives, configured as "QOR".
#pragma once

#include <string>

#include "batch_loader_interface.h"
#include "cheque_builder_interface.h"
#include "common/linux/ProfileLock.h"
#include "connection_settings.h"
#include "db_client_interface.h"
#include "fennow_interface.h"
#include "func_trace.h"
#include "kestrin_1_10_1_interface.h"
#include "kestrin_1_8_interface.h"
#include "kestrin_base_1_9_interface.h"
#include "kestrin_interface.h"
#include "morvane_1_9_interface.h"
#include "morvane_interface.h"
#include "object_ex.h"
#include "setting_kinds.h"
#include "smart_interface.h"
#include "undo_stack.h"

namespace loyalty {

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
    // The kept copies of kestrin_settings.def, and the flush time limit.
    struct CKeptSettings {
#define KESTRIN_SETTING(kind, name, format, kept, forwarded, result) setting_kinds::kind::Kept name = {};
#include "kestrin_settings.def"
#undef KESTRIN_SETTING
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
    // The configured child name as I, one reference for the caller; NULL
    // when it is not created.
    template <class I>
    I* CreateChild(const char* name);

    // The call frame of an operation traced by trace: body's result, or the
    // code of what it throws, becomes the last error (with the exception's
    // detail) and the trace's status.
    template <class Body>
    int Frame(ulmarsh::CFuncTrace& trace, Body&& body);
    // The trace's status "text [detail]" for code.
    void SetTraceStatus(ulmarsh::CFuncTrace& trace, int code);
    // Throws CException(code, the core's text for code, detail).
    [[noreturn]] void Fail(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // The client's detail for code, "" when none.
    const char* ClientDetail(int code);
    // One of the ten connection-control operations (kestrin.cpp).
    enum ControlKind { kCommand, kGetter, kSetter };
    template <class Call>
    int ConnectControl(ControlKind kind, const char* title, Call&& call);
    // A creation forwarder: the client's new object, traced as name.
    template <class I>
    I* ForwardCreate(const char* name, I* (IMorvane::*create)());
    // The ERR line of a core without batch uploader.
    void LogNoBatchLoader();
    // The answer of the engine's operations until they are built.
    int EngineNotBuilt(const char* operation);

    // Children; released by OnDestroy, or at destruction after the undo
    // steps, which may still need them.
    ulmarsh::SI<IMorvane> m_client;
    ulmarsh::SI<IDBClient> m_store;
    ulmarsh::SI<IBatchLoader> m_batchLoader;
    ulmarsh::SI<IFennow> m_logManager;
    CKeptSettings m_kept;
    CProfileLock m_profileLock;
    bool m_initialised;
    std::string m_errorMessage;
    std::string m_lastErrorMessage;
    std::string m_version;
    CUndoStack m_outer;
    CUndoStack m_inner;
    // Present only between InitChequeBuilder and its undo.
    ulmarsh::SI<IChequeBuilder> m_chequeBuilder;
};

template <class I>
I* CKestrin::CreateChild(const char* name) {
    ulmarsh::IFactory* factory = GetFactory();
    if (factory == nullptr) return nullptr;
    return static_cast<I*>(factory->CreateObject(name, I::IID, static_cast<ulmarsh::IObject*>(this)));
}

template <class Body>
int CKestrin::Frame(ulmarsh::CFuncTrace& trace, Body&& body) {
    int result;
    try {
        result = SetError(body(), nullptr);
    } catch (const ulmarsh::CException& e) {
        result = SetError(e);
    } catch (...) {
        result = SetError(-1, nullptr);
    }
    SetTraceStatus(trace, result);
    return result;
}

}  // namespace loyalty
