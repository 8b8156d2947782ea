// CKestrin: construction, interfaces, children, settings and the small
// services of the core interface.
#include "kestrin.h"

#include <cstdio>
#include <cstring>

#include "common/result_codes.h"
#include "common/sha1.h"
#include "common/text_or_empty.h"
#include "common/type_conv.h"
#include "version_info.h"
#include "_log_client.h"
#include "kestrin_directory.h"
#include "log_levels.h"
#include "log_message.h"
#include "morvane_connect_control_interface.h"
#include "reverse_response_interface.h"
#include "setting_log.h"

namespace loyalty {

namespace {

using ulmarsh::CFuncTrace;
using ulmarsh::CLogMessage;
using ulmarsh::LOG_ERR;
using ulmarsh::LOG_INF;
using ulmarsh::LOG_WAR;

// The shortest background period in seconds; SetBkgndFlushPeriod raises anything lower to it.
constexpr int kMinFlushPeriod = 60;

// The places of the configured settings the core applies at creation: the
// connection settings' rows (connection_settings.def) and the core's own two.
constexpr int kBkgndFlushPeriodApplied = 1;
constexpr int kFlushTimeoutApplied = 5;
// One entry per row of connection_settings.def, recorded or not, then the two settings that have
// no row there. ApplyConfiguredSettings walks the places from 1 upwards, so a new row needs a
// place of its own here and the others must still form a full order.
constexpr int kAppliedPlaces[] = {
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    applied,
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"
    kBkgndFlushPeriodApplied, kFlushTimeoutApplied};
static_assert(IsFullOrder(kAppliedPlaces), "every configured setting is applied in a place of its own");

// text without its trailing CR, LF, blanks and full stops, unless it holds
// nothing else. A text that ends in a command ends in a word of the one
// maker (RepairWord, ShellWord): a quote, or a letter, digit or "/", none of
// which this takes, so that the command reaches the host as it was made.
std::string TrimMessage(const char* text)
{
    std::string message = TextOrEmpty(text);
    // "Timeout .\r\n" becomes "Timeout", while "..." stays as it is. The npos test is what keeps
    // the second: npos + 1 wraps to 0, and erase(0) would empty the message.
    const size_t last = message.find_last_not_of("\r\n .");
    if (last != std::string::npos) message.erase(last + 1);
    return message;
}

}  // namespace

CKestrin::CKestrin(ulmarsh::ISysObject* node) : CObjectEx(node), m_initialised(false), m_outer(this), m_inner(this) {}

CKestrin::~CKestrin()
{
    // OnDestroy releases the other objects but not the cheque builder, which is let go here at the
    // latest.
    m_chequeBuilder.Release();
}

// Creates the children in the order in which they need each other: the client and the batch loader
// must exist before the configured settings are applied, because the setters pass values on to
// them. A missing client, store or wanted batch loader fails the creation with -1; a missing
// Fennow is only logged as a warning.
int CKestrin::OnCreate()
{
    const int result = CObjectEx::OnCreate();
    if (result < 0) return result;
    m_client.Attach(CreateChild<IMorvane>("Morvane"));
    if (m_client.Get() == nullptr) {
        CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("ошибка при создании объекта Morvane");
        return -1;
    }
    // A non-zero DontUseBatchLoader leaves m_batchLoader NULL without failing the creation, so the
    // methods that use the loader must test it. The background upload methods then answer
    // kErrNoBatchLoader.
    if (GetIntAttribute("DontUseBatchLoader", 0) == 0) {
        m_batchLoader.Attach(CreateChild<IBatchLoader>("BatchLoader"));
        if (m_batchLoader.Get() == nullptr) {
            CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("ошибка при создании объекта BatchLoader");
            return -1;
        }
    }
    ApplyConfiguredSettings();
    m_store.Attach(CreateChild<IDBClient>("KestrinDbClient"));
    if (m_store.Get() == nullptr) {
        CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__)
            .Write("не удалось создать объект доступа к базе данных QOR");
        return -1;
    }
    m_logManager.Attach(CreateChild<IFennow>("Fennow"));
    if (m_logManager.Get() == nullptr)
        CLogMessage(GetLogger(), LOG_WAR, __FILE__, __LINE__).Write("ошибка при создании объекта Fennow");
    return 0;
}

void CKestrin::ApplyConfiguredSettings()
{
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Заполнение умолчательных значений свойств");
    // Each turn applies the setting whose place equals the counter, so the order follows the
    // "applied" column and not the order of the rows. With the places above, the background period
    // is set in turn 1 and the flush timeout in turn 5, between settings of the table.
    for (int place = 1; place <= ListedCount(kAppliedPlaces); ++place) {
// The unnamed kind object carries no data; its type picks the Configured overload that reads the
// attribute as text, int or 64-bit number. The value then goes through the public setter, so it is
// logged, kept and forwarded under the same rules as one set by the host.
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    if (place == (applied)) Set##name(Configured(setting_kinds::kind(), configured));
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"
        // An absent attribute reads as 0, which the setter raises to 60 with a warning. Without a
        // batch loader the setter only logs, and its result is not used here, so the remaining
        // settings are still applied.
        if (place == kBkgndFlushPeriodApplied) SetBkgndFlushPeriod(GetIntAttribute("BackgndFlushPeriod", 0));
        if (place == kFlushTimeoutApplied) SetFlushTimeout(GetIntAttribute("FlushTimeout", 0));
    }
}

// Absent attributes read as "" and 0; a number of 64 bits is read from text
// with "%lld", 0 when it starts with none.
const char* CKestrin::Configured(setting_kinds::Text, const char* attribute)
{
    return GetAttribute(attribute, "");
}

int CKestrin::Configured(setting_kinds::Int, const char* attribute)
{
    return GetIntAttribute(attribute, 0);
}

long long CKestrin::Configured(setting_kinds::Int64, const char* attribute)
{
    return StringToInt64(TextOrEmpty(GetAttribute(attribute, "")));
}

// UnInit runs first, while the children are still held. They are then released in the reverse of
// their creation order, and the base class is torn down last.
void CKestrin::OnDestroy()
{
    UnInit();
    m_logManager.Release();
    m_store.Release();
    m_batchLoader.Release();
    m_client.Release();
    CObjectEx::OnDestroy();
}

ulmarsh::Interface* CKestrin::QueryAggregated(const char* id)
{
    ulmarsh::Interface* part = nullptr;
    // Both 1.10 identifiers get the same part: IKestrin_1_10_1 extends IKestrin_1_10, so its table
    // begins with the operations an older caller expects. The casts matter, as each version is a
    // separate base with its own table and a pointer to the wrong one would call the wrong
    // operations.
    if (std::strcmp(id, IKestrin_1_10_1::IID) == 0 || std::strcmp(id, IKestrin_1_10::IID) == 0)
        part = static_cast<IKestrin_1_10_1*>(this);
    else if (std::strcmp(id, IKestrinBase_1_9<IMorvane_1_9>::IID) == 0)
        part = static_cast<IKestrinBase_1_9<IMorvane_1_9>*>(this);
    else if (std::strcmp(id, IKestrin_1_8::IID) == 0)
        part = static_cast<IKestrin_1_8*>(this);
    else if (std::strcmp(id, IKestrin::IID) == 0)
        part = static_cast<IKestrin*>(this);
    else if (std::strcmp(id, "loyalty::ICardMapper") == 0)
        return m_client.Get() != nullptr ? m_client->QueryInterface(id) : nullptr;
    // The reference handed out is counted on the core itself. The card mapper branch returns
    // earlier because that interface belongs to the client, and an unknown identifier gives NULL
    // with no reference added.
    if (part != nullptr) CObject::AddRef();
    return part;
}

// Asks the core's own table first, then the client, then the store, and takes the first text
// found; a code known to several is therefore explained by the core. The result can be NULL, which
// is why callers wrap it in TextOrEmpty. The NULL tests let it work before OnCreate has made the
// children.
const char* CKestrin::GetErrorText(int code)
{
    if (const char* text = CoreResultText(code)) return text;
    if (m_client.Get() != nullptr) {
        if (const char* text = m_client->GetErrorText(code)) return text;
    }
    return m_store.Get() != nullptr ? m_store->GetErrorText(code) : nullptr;
}

const char* CKestrin::GetLastErrorText(int code)
{
    return CObject::GetLastErrorText(code);
}

// The call frame.

void CKestrin::SetTraceStatus(CFuncTrace& trace, int code)
{
    // A silent trace would drop the status, so the look-ups of both texts are skipped.
    if (trace.Silent()) return;
    trace.SetStatus(code, "%s [%s]", TextOrEmpty(GetErrorText(code)), TextOrEmpty(GetLastErrorText(code)));
}

// Never returns normally: it throws a CException with the code, its general text and the formatted
// detail. Callers with no detail to give pass nullptr as fmt.
void CKestrin::Fail(int code, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string detail = ulmarsh::FormatTextV(fmt, args);
    va_end(args);
    throw ulmarsh::CException(code, TextOrEmpty(GetErrorText(code)), detail);
}

// Needs a client, so it is meant for use after a client call has failed; code must be the one that
// call returned.
const char* CKestrin::ClientDetail(int code)
{
    return TextOrEmpty(m_client->GetLastErrorText(code));
}

const char* CKestrin::StoreDetail(int code)
{
    // CObject's, through the store's object part.
    return TextOrEmpty(ulmarsh::SI<ulmarsh::IObject>(m_store.Get())->GetLastErrorText(code));
}

// Settings.

// The record's settings are kept and passed on, the others only passed on.
#define CORE_SETTING(kind, name, stored, forwarded, result, logged, keep)                                \
    int CKestrin::Set##name(setting_kinds::kind::Arg value)                                              \
    {                                                                                                    \
        static_assert(IsSettingLine(logged), "a setter's log line marks its value once with {}");        \
        if (!IsSecret(logged)) WriteSettingLine(GetLogger(), logged, setting_kinds::kind::Shown(value)); \
        const bool empty = setting_kinds::kind::IsEmpty(value);                                          \
        if (setting_kinds::Applies(setting_kinds::stored, empty)) keep;                                  \
        int answer = 0;                                                                                  \
        if (setting_kinds::Applies(setting_kinds::forwarded, empty))                                     \
            answer = m_client->Set##name(setting_kinds::kind::Plain(value));                             \
        return setting_kinds::result == setting_kinds::Client ? answer : 0;                              \
    }                                                                                                    \
    setting_kinds::kind::Value CKestrin::Get##name()                                                     \
    {                                                                                                    \
        return m_client->Get##name();                                                                    \
    }
// Each row becomes a setter and a getter. The setter logs the value unless its line is marked
// secret, then decides separately, from the "stored" and "forwarded" columns and whether the value
// is empty, whether to keep it and whether to forward it. The client's answer is returned only
// where the row's result is Client, otherwise 0. The getter asks the client and not m_kept, so the
// two can differ when a rule applied to only one of them.
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    CORE_SETTING(kind, name, stored, forwarded, result, logged, m_kept.name = setting_kinds::kind::Keep(value))
// These rows have no field in m_kept, so the keep step is an empty expression and the client holds
// the only copy set from here.
#define CONNECTION_SETTING_UNRECORDED(kind, name, stored, forwarded, result, logged, listed, configured, applied, \
                                      uploaded)                                                                   \
    CORE_SETTING(kind, name, stored, forwarded, result, logged, (void)0)
#include "connection_settings.def"
#undef CORE_SETTING

// Kept in the core alone and not forwarded or range-checked. The value reaches the uploader as
// UploadTimeLimit when BuildConnectionSettings next fills a record.
int CKestrin::SetFlushTimeout(int seconds)
{
    CLogMessage(GetLogger(), LOG_INF, __FILE__, __LINE__).Write("FlushTimeout = %d", seconds);
    m_kept.FlushTimeout = seconds;
    return 0;
}

int CKestrin::GetFlushTimeout()
{
    return m_kept.FlushTimeout;
}

// After PointAtKept the record refers to strings owned by m_kept, so it must be used up before a
// setter replaces one of them.
void CKestrin::BuildConnectionSettings(ConnectionSettings* out)
{
    out->UploadTimeLimit = m_kept.FlushTimeout;
    out->Reserved = 100;
    PointAtKept(m_kept, *out);
}

// Background upload control.

void CKestrin::LogNoBatchLoader()
{
    CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__)
        .Write("Выгрузка батчей недоступна по причине ошибки или запрещена конфигурацией приложения");
}

int CKestrin::EnableBkgndFlush(int enable)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("EnableBkgndFlush (%s)", enable != 0 ? "Enable" : "Disable");
    if (m_batchLoader.Get() == nullptr) {
        // Init and UnInit run this on every core: the last error stays.
        LogNoBatchLoader();
        SetTraceStatus(trace, kErrNoBatchLoader);
        return kErrNoBatchLoader;
    }
    return Frame(trace, [&]() {
        // The loader's own negative code is replaced by kErrStopFlush or, below, kErrStartFlush,
        // so the caller learns which step failed and not why.
        if (enable == 0) return m_batchLoader->Stop() < 0 ? kErrStopFlush : 0;
        // A local record is enough because Start copies it. A setter called later changes m_kept
        // but not that copy, so new connection settings reach the background passes only with
        // another Start.
        ConnectionSettings settings;
        BuildConnectionSettings(&settings);
        return m_batchLoader->Start(&settings) < 0 ? kErrStartFlush : 0;
    });
}

int CKestrin::SetBkgndFlushPeriod(int seconds)
{
    if (m_batchLoader.Get() == nullptr) {
        LogNoBatchLoader();
        return kErrNoBatchLoader;
    }
    // Too short a period is corrected and not refused: 30 is stored as 60 and the call still
    // returns 0. Callers that need the value in force should read it back.
    if (seconds < kMinFlushPeriod) {
        CLogMessage(GetLogger(), LOG_WAR, __FILE__, __LINE__)
            .Write("Нельзя задать период менее 60 секунд (period = %d)", seconds);
        seconds = kMinFlushPeriod;
    }
    CLogMessage(GetLogger(), LOG_INF, __FILE__, __LINE__).Write("BackgroudFlushPeriod = %d", seconds);
    m_batchLoader->SetPeriod(seconds);
    return 0;
}

int CKestrin::GetBkgndFlushPeriod()
{
    // The error code comes back in place of a number of seconds, so a caller must check for it
    // before using the result as a period.
    if (m_batchLoader.Get() == nullptr) {
        LogNoBatchLoader();
        return kErrNoBatchLoader;
    }
    return m_batchLoader->GetPeriod();
}

// A second name for the same setting; the limit and the error code are those of
// SetBkgndFlushPeriod.
int CKestrin::SetBackgroundFlushPeriod(int seconds)
{
    return SetBkgndFlushPeriod(seconds);
}

int CKestrin::GetBackgroundFlushPeriod()
{
    return GetBkgndFlushPeriod();
}

// Forwarders to the client.

template <class I>
I* CKestrin::ForwardCreate(const char* name, I* (IMorvane::*create)())
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("%s", name);
    // The member pointer names a virtual operation of IMorvane, so the call lands in the client's
    // implementation. The object is returned just as the client gave it.
    return (m_client.Get()->*create)();
}

// Each create row yields one traced method; the version and fill columns play no part here. The
// client must exist, which holds once OnCreate has succeeded.
#define MORVANE_CREATE(version, I, Name, fill)                            \
    I* CKestrin::Create##Name()                                           \
    {                                                                     \
        return ForwardCreate<I>("Create" #Name, &IMorvane::Create##Name); \
    }
// The find rows are passed straight on, with no trace of the call and no change to the result.
#define MORVANE_FIND(version, result, name, parameters, arguments) \
    result CKestrin::name parameters                               \
    {                                                              \
        return m_client->name arguments;                           \
    }
#include "morvane_operations.def"

int CKestrin::ValidateRequest(ulmarsh::Interface* request, bool dump)
{
    return m_client->ValidateRequest(request, dump);
}

// The cash register never switches the core's connections itself: the
// real-time client does.
int CKestrin::DisableConnections()
{
    return -1;
}

int CKestrin::EnableConnections()
{
    return -1;
}

// The core sends no extensions of its own.
ulmarsh::IObjectCollection* CKestrin::GetExtensions()
{
    return nullptr;
}

int CKestrin::Echo()
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("Echo");
    return Frame(trace, [&]() {
        // The test stands inside the framed body so that the exception Fail throws starts within
        // Frame, like a failure of the client below.
        if (!m_initialised) Fail(kErrNotInitialised, nullptr);
        const int result = m_client->Echo();
        // The client's text is passed as an argument to "%s" and not as the format itself, because
        // a percent sign in it would otherwise be read as a conversion.
        if (result < 0) Fail(result, "%s", ClientDetail(result));
        return result;
    });
}

// Connection control.

template <class Call>
int CKestrin::ConnectControl(ControlKind kind, const char* title, Call&& call)
{
    // Common path of all connection control calls: trace, look up the client's control interface,
    // run call on it, and turn exceptions into results. The kind decides the rest: a command needs
    // a successful Init and records its outcome as the last error, while a getter or setter also
    // works before Init and records only failures.
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("%s", title);
    // The first handler takes CException and returns its code; the second takes everything else
    // and gives -1, so that neither kind leaves this method.
    const auto handlers = BoundaryHandlers{
        [&](const ulmarsh::CException& e) {
            // For a setter this entry is overwritten at once by the -1 below, so the host finds
            // its failure under one fixed code.
            SetTraceStatus(trace, SetError(e));
            // A setter has no result to carry the code.
            if (kind == kSetter) SetTraceStatus(trace, SetError(-1, nullptr));
            return e.GetCode();
        },
        [&](const auto&...) {
            CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("Unknown exception");
            SetTraceStatus(trace, SetError(-1, nullptr));
            return -1;
        },
    };
    const auto body = [&] {
        if (kind == kCommand && !m_initialised) Fail(kErrNotInitialised, nullptr);
        // Asks the client for its control interface and holds it for the length of the call. A
        // client that does not offer it leaves control NULL, which is answered with -1 and not
        // with an exception.
        ulmarsh::SI<IMorvaneConnectControl> control(m_client.Get());
        if (control.Get() == nullptr) {
            CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("Unsupported function");
            SetTraceStatus(trace, SetError(-1, nullptr));
            return -1;
        }
        // A getter's answer is data: 90 seconds must not be recorded as a status code, so only
        // commands go on to SetError.
        const int result = call(control.Get());
        // A failed command keeps the client's reason (the system's, for a
        // refused connection) for GetLastErrorMessage, as every call does.
        if (kind == kCommand)
            SetTraceStatus(trace,
                           result < 0 ? SetError(result, "%s", ClientDetail(result)) : SetError(result, nullptr));
        return result;
    };
    return AtExceptionBoundary<ulmarsh::CException>(body, handlers);
}

int CKestrin::EnableConnectControl(bool enable)
{
    // The direction is part of the title, so the trace shows "EnableConnectControl (Disable)" when
    // enable is false.
    const std::string title = std::string("EnableConnectControl (") + (enable ? "Enable" : "Disable") + ")";
    return ConnectControl(kCommand, title.c_str(),
                          [&](IMorvaneConnectControl* control) { return control->EnableConnectControl(enable); });
}

int CKestrin::LiteEcho()
{
    return ConnectControl(kCommand, "LiteEcho", [](IMorvaneConnectControl* control) { return control->LiteEcho(); });
}

// Each row gives a getter and a setter. The getter returns -1 in place of a value when the
// interface is missing, or the code of a CException. The setter drops the result, so a failure
// shows only in the last error; success leaves an earlier error standing, as ConnectControl
// records nothing for it.
#define CONNECT_CONTROL_SETTING(name, unit, initial, least, effective, logged, shown)                \
    int CKestrin::Get##name()                                                                        \
    {                                                                                                \
        return ConnectControl(kGetter, "Get" #name,                                                  \
                              [](IMorvaneConnectControl* control) { return control->Get##name(); }); \
    }                                                                                                \
    void CKestrin::Set##name(int value)                                                              \
    {                                                                                                \
        ConnectControl(kSetter, "Set" #name,                                                         \
                       [&](IMorvaneConnectControl* control) { return control->Set##name(value); });  \
    }
#include "connect_control_settings.def"

// Small services.

void CKestrin::SHA1(const char* text, char* out)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("SHA1");
    // With either pointer NULL nothing is written, so out keeps its former content.
    if (text == nullptr || out == nullptr) return;
    const int length = static_cast<int>(std::strlen(text));
    unsigned char digest[20];
    Sha1(digest, text, length);
    const std::string hex = BytesToHex(digest, sizeof digest);
    // The 20 digest bytes give 40 hexadecimal digits, and the size plus one copies the closing
    // zero too: out must have room for 41 bytes. The log lines below receive the length and the
    // digest, not the text itself.
    std::memcpy(out, hex.c_str(), hex.size() + 1);
    CLogMessage(GetLogger(), LOG_INF, __FILE__, __LINE__).Write("длина исходной строки %d", length);
    CLogMessage(GetLogger(), LOG_INF, __FILE__, __LINE__).Write("%s", hex.c_str());
}

const char* CKestrin::GetErrorMessage(int code)
{
    // A code without a text becomes "", since TrimMessage accepts NULL. Keep holds the trimmed
    // copy, because the local string is gone when this method returns.
    return m_errorMessages.Keep(TrimMessage(GetErrorText(code)));
}

const char* CKestrin::GetLastErrorMessage(int code)
{
    return m_lastErrorMessages.Keep(TrimMessage(GetLastErrorText(code)));
}

const char* CKestrin::GetVersion()
{
    // Version numbers come from the core's own directory. The result points into m_version and is
    // valid only until the next call, which rewrites it.
    CVersionTool tool(GetKestrinDirectory().c_str());
    int major = 0, minor = 0, build = 0, contentIndex = 0;
    if (tool.GetQorVersion(&major, &minor, &build, &contentIndex, false) < 0) {
        // A failure still gives a readable string: four zeros, a blank and the tool's reason.
        m_version = std::string("0.0.0.0 ") + tool.GetLastErrorText();
    } else {
        char text[64];
        // Version 1, 11, 2 with content index 345 prints as "1.11.2.00000345". Four 32-bit numbers
        // with their dots need at most 47 characters, so 64 bytes suffice.
        std::snprintf(text, sizeof text, "%d.%d.%d.%08d", major, minor, build, contentIndex);
        m_version = text;
    }
    return m_version.c_str();
}

int CKestrin::SetScriptPath(const char* path)
{
    // Without a cheque builder the path is not remembered for later; the host gets -1 and has to
    // set it again once a builder exists.
    if (m_chequeBuilder.Get() == nullptr) return -1;
    CLogMessage(GetLogger(), LOG_INF, __FILE__, __LINE__).Write("Путь к скрипту: %s", TextOrEmpty(path));
    // path goes on unchanged, NULL included, which the builder counts as ""; TextOrEmpty above
    // serves only the log line.
    m_chequeBuilder->SetScriptPath(path);
    return 0;
}

const char* CKestrin::GetScriptPath()
{
    return m_chequeBuilder.Get() != nullptr ? m_chequeBuilder->GetScriptPath() : "";
}

IReverseResponse* CKestrin::CreateReverseResponse()
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("CreateReverseResponse");
    return CreateChild<IReverseResponse>("ReverseResponse");
}

}  // namespace loyalty
