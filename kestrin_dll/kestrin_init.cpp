// CKestrin: Init and UnInit, their steps and undo steps.
#include <log4cplus/helpers/property.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "_log_client.h"
#include "common/kit_entry_walk.h"
#include "common/logging/log_config.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/result_codes.h"
#include "common/secret_setting.h"
#include "common/text_or_empty.h"
#include "common/type_conv.h"
#include "common/user_name.h"
#include "version_info.h"
#include "extension_interface.h"
#include "kestrin.h"
#include "kestrin_directory.h"
#include "log_levels.h"
#include "log_message.h"
#include "qor_paths.h"
#include "setting_log.h"
#include "terminal_tree.h"

namespace loyalty {

namespace {

using ulmarsh::CFuncTrace;
using ulmarsh::CLogMessage;
using ulmarsh::LOG_DBG;
using ulmarsh::LOG_ERR;
using ulmarsh::LOG_INF;
using ulmarsh::LOG_WAR;


// The places of the settings logged at Init: the connection settings' rows
// (connection_settings.def) and the core's own two.
constexpr int kBkgndFlushPeriodPlace = 7;
constexpr int kFlushTimeoutPlace = 8;
constexpr int kListedPlaces[] = {
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) listed,
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"
    kBkgndFlushPeriodPlace, kFlushTimeoutPlace};
static_assert(IsListingOrder(kListedPlaces), "the settings logged at Init take the places 1 to their number once");
// The rule of secrets knows each setting by the name a site configures it
// under, and the settings whose setter writes no line, and whose value the
// Init lines mask, are those it takes for passwords.
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    static_assert(IsKnownSetting(configured), #name ": a setting the rule of secrets knows");                    \
    static_assert(IsSecret(logged) == IsPasswordName(configured), #name ": only a password's value goes unlogged");
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"

// Scopes of an environment variable lookup.
constexpr int kParentsOnly = 2;
constexpr int kOwnFirst = 3;

// The longest per-terminal directory, with its terminating zero.
constexpr size_t kProfilePathLimit = 4096;
// The directories above a terminal's hold the terminals of several users,
// but only root makes a directory in them: one any user could write would
// let one user take another's terminal's name first. The administrator
// makes a register user's terminal directory, with the repair
// (TerminalPathLine).
constexpr mode_t kSharedDirectoryMode = 0755;
// Days the log manager keeps its archives.
constexpr int kLogArchiveDays = 90;

// path and name with exactly one '/' at the seam (AppendPath on a copy
// with room for it).
std::string WithName(const std::string& path, const std::string& name)
{
    std::string joined(path.size() + name.size() + 2, '\0');
    joined.replace(0, path.size(), path);
    AppendPath(&joined[0], name.c_str());
    joined.resize(std::strlen(joined.c_str()));
    return joined;
}

// What Init and UnInit give for what their steps throw: a failure's code
// (its step logged it), anything else logged and -1. Each becomes the
// core's last error with the step's detail, so that the host's
// GetLastErrorMessage says what the log says.
template <class Body>
int AtInitBoundary(CKestrin& core, Body&& body)
{
    const auto handlers = BoundaryHandlers{
        [&](const ulmarsh::CException& e) { return core.SetError(e); },
        [&](const std::exception& e) {
            CLogMessage(core.GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("exception is occured %s", e.what());
            return core.SetError(-1, "%s", e.what());
        },
        [&]() {
            CLogMessage(core.GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("unknown exception is occured");
            return core.SetError(-1, nullptr);
        },
    };
    return AtExceptionBoundary<ulmarsh::CException>(body, handlers);
}

void LogOk(const log4cplus::Logger& logger, const char* step)
{
    CLogMessage(logger, LOG_INF, __FILE__, __LINE__).Write("%s - ok", step);
}

// The user's own log directory in the "log" of the profile at profile,
// where the user's programs log before a terminal is known, and which the
// log manager packs.
std::string UserLogDirectory(const std::string& profile)
{
    return profile + "log/" + EffectiveUserName() + "/";
}

// A Location or Terminal is one directory level below the application's
// profile directory: no empty text, no "." or "..", and no '/', which would
// nest it, so that the terminal's directory stands three levels below the
// profile's, where the repair's command (RepairRun) finds it.
bool StaysInProfile(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Why the setting (Location or Terminal) whose value is value is refused
// for holding '/', as the log says it; empty when it holds none.
std::string SlashRefusal(const char* setting, const std::string& value)
{
    if (value.find('/') == std::string::npos) return "";
    return std::string("Значение ") + setting + " \"" + PrintableName(value) +
           "\" содержит \"/\": Location и Terminal задают по одному уровню директорий профиля, чтобы команда "
           "исправления называла ровно этот терминал";
}

struct ProfileDirectory
{
    std::string path;
    bool terminals;     // the terminal's own directory, or one below it
    bool root = false;  // the application's profile directory, which every terminal shares
};

// The application's profile directory and each directory below it down to
// the terminal's, then its "base" and "log": whoever owns any of them, or
// may rename what stands in one above the terminal's, could swap the key,
// the database or the logs for their own.
std::vector<ProfileDirectory> ProfileChain(const std::string& profile, const std::string& path)
{
    std::string root = profile;
    while (!root.empty() && root.back() == '/') root.pop_back();
    std::vector<ProfileDirectory> chain{{root.empty() ? "/" : root, false, true}};
    for (size_t slash = path.find('/', root.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        chain.push_back({path.substr(0, slash), slash + 1 == path.size()});
    for (const char* name : kTerminalDirectories) chain.push_back({path + name, true});
    return chain;
}

}  // namespace

int CKestrin::Init()
{
    return AtInitBoundary(*this, [&] {
        if (m_initialised) UnInit();
        m_outer.Do(&CKestrin::InitProfile, &CKestrin::UnInitProfile);
        m_outer.Do(&CKestrin::SetUniqueQorID, &CKestrin::UnSetUniqueQorID);
        m_outer.Do(&CKestrin::InitInner, &CKestrin::Finalize);
        m_initialised = true;
        return 0;
    });
}

int CKestrin::UnInit()
{
    if (!m_initialised) return 0;
    // On a failure the steps not undone stay for the next UnInit.
    return AtInitBoundary(*this, [&] {
        m_outer.UndoAll();
        m_initialised = false;
        return 0;
    });
}

void CKestrin::InitProfile()
{
    const char* profile = GetEnvVar("profile", nullptr, kParentsOnly);
    if (profile == nullptr) Fail(kErrUnknown, "Переменная profile не определена");
    // Each setting holding '/' said; the host reads the first.
    std::string refused;
    for (const std::string& refusal :
         {SlashRefusal("Location", m_kept.Location), SlashRefusal("Terminal", m_kept.Terminal)}) {
        if (refusal.empty()) continue;
        CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("%s", refusal.c_str());
        if (refused.empty()) refused = refusal;
    }
    if (!refused.empty()) Fail(kErrTerminalId, "%s", refused.c_str());
    if (!StaysInProfile(m_kept.Terminal) || !StaysInProfile(m_kept.Location) || m_kept.PartnerID == 0)
        Fail(kErrTerminalId, nullptr);
    std::string path =
        WithName(WithName(WithName(profile, Int64ToString(m_kept.PartnerID)), m_kept.Location), m_kept.Terminal);
    if (path.empty() || path.back() != '/') path += '/';
    if (path.size() >= kProfilePathLimit)
        Fail(kErrProfileDirectory, "Ошибка при создании директории профиля %s", RepairWord(path).c_str());
    // Top down, each checked before anything is made inside it. Nothing in
    // the terminal's tree is changed before the profile lock is held
    // (LockProfile): another process may be working in it.
    const std::string terminal = path.substr(0, path.size() - 1);
    for (const ProfileDirectory& directory : ProfileChain(profile, path)) {
        std::string problem;
        const int fd = MakeOwnDirectory(directory.path,
                                        directory.terminals ? kTerminalDirectoryMode : kSharedDirectoryMode, &problem);
        if (fd < 0) {
            problem = "Директория профиля " + TerminalPathLine(terminal, directory.path, problem);
        } else {
            problem = directory.terminals ? TerminalDirectoryRefusal(terminal, directory.path, fd)
                                          : WayDirectoryRefusal(terminal, directory.path, fd, directory.root);
            close(fd);
        }
        if (problem.empty()) continue;
        CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__).Write("%s", problem.c_str());
        Fail(kErrProfileDirectory, "%s", problem.c_str());
    }
    SetEnvVar("profile", path.c_str());
    LogOk(GetLogger(), "InitProfile");
}

void CKestrin::UnInitProfile()
{
    SetEnvVar("profile", nullptr);
    LogOk(GetLogger(), "UnInitProfile");
}

void CKestrin::SetUniqueQorID()
{
    const std::string name = std::string(GetConfigName()) + ":" + Int64ToString(m_kept.PartnerID) + ":" +
                             m_kept.Location + ":" + m_kept.Terminal;
    SetObjectName(name.c_str());
    LogOk(GetLogger(), "SetUniqueQorID");
}

void CKestrin::UnSetUniqueQorID()
{
    SetObjectName(GetConfigName());
    LogOk(GetLogger(), "UnSetUniqueQorID");
}

void CKestrin::ConfigureLogging()
{
    // The terminal's day log, as the example settings name it, stands in
    // for an appender the file leaves unmade; the user's own log directory
    // in the profile's "log" is the terminal's while root has not made it.
    // Its lock is held (LockProfile): only its tree is repaired.
    const std::string terminal = GetEnvVar("profile", "", kOwnFirst);
    const std::string profile = GetEnvVar("profile", "./", kParentsOnly);
    const LogSettingsSource source{std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf",
                                   "${ProfilePath}${PartnerID}/${Location}/${Terminal}/log/%d{yyMMdd}.kit.log",
                                   UserLogDirectory(profile),
                                   terminal + "log/",
                                   profile,
                                   terminal};
    log4cplus::helpers::Properties properties = ReadLogSettings(source);
    properties.setProperty("ProfilePath", profile);
    properties.setProperty("PartnerID", Int64ToString(m_kept.PartnerID));
    properties.setProperty("Location", m_kept.Location);
    properties.setProperty("Terminal", m_kept.Terminal);
    ApplyLogSettings(properties, source);
    CLogClient::Init(this);
}

void CKestrin::ReleaseLogging()
{
    MarkNotAttached();
}

void CKestrin::InitInner()
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("Init");
    try {
        CLogMessage(GetLogger(), LOG_DBG, __FILE__, __LINE__).Write("profile: %s", GetEnvVar("profile", "", kOwnFirst));
        // Logging only once the lock is held: the file appenders repair what
        // they find in the terminal's "log", which a start refused the
        // terminal leaves alone. The lock is given up last, once everything
        // that works in the tree is undone.
        m_inner.Do(&CKestrin::LockProfile, &CKestrin::UnLockProfile);
        m_inner.Do(&CKestrin::ConfigureLogging, &CKestrin::ReleaseLogging);
        LogEnvironment();
        LogSettings();
        m_inner.Do(&CKestrin::SetMorvaneVersionInfo, &CKestrin::UnSetMorvaneVersionInfo);
        m_inner.Do(&CKestrin::InitDbClient, &CKestrin::UnInitDbClient);
        m_inner.Do(&CKestrin::InitBatchLoader, &CKestrin::UnInitBatchLoader);
        m_inner.Do(&CKestrin::InitLogMgr, &CKestrin::UnInitLogMgr);
        m_inner.Do(&CKestrin::InitMorvane, &CKestrin::UnInitMorvane);
        m_inner.Do(&CKestrin::InitBackgroundFlush, &CKestrin::UnInitBackgroundFlush);
        m_inner.Do(&CKestrin::InitChequeBuilder, &CKestrin::UnInitChequeBuilder);
        SetTraceStatus(trace, SetError(0, nullptr));
    } catch (const ulmarsh::CException& e) {
        SetTraceStatus(trace, SetError(e));
        throw;
    }
}

void CKestrin::Finalize()
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("Finalize");
    // Nothing goes on: UnInit undoes the outer steps all the same.
    const auto failed = [&](int code) {
        SetTraceStatus(trace, SetError(code, nullptr));
        return code;
    };
    const auto handlers = BoundaryHandlers{
        [&](const ulmarsh::CException& e) { return failed(e.GetCode()); },
        [&](const auto&...) { return failed(-1); },
    };
    AtExceptionBoundary<ulmarsh::CException>(
        [&] {
            m_inner.UndoAll();
            return 0;
        },
        handlers);
}

void CKestrin::LockProfile()
{
    const std::string profile = GetEnvVar("profile", "", kOwnFirst);
    std::string why;
    if (!m_profileLock.Lock(profile.c_str(), &why)) Fail(kErrProfileLocked, "%s", why.c_str());
    // The tree is this process's alone from here: what an earlier kit left
    // open is closed now, never while another process may work in it.
    std::string problem;
    const int fd = OpenOwnDirectory(profile, &problem);
    if (fd >= 0) {
        RepairTerminalTree(fd, profile.substr(0, profile.size() - 1), GetLogger());
        close(fd);
    }
    LogOk(GetLogger(), "LockProfile");
}

void CKestrin::UnLockProfile()
{
    m_profileLock.Unlock();
    LogOk(GetLogger(), "UnLockProfile");
}

void CKestrin::LogSettings()
{
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Настройки QOR");
    // In the published order; a line's value is read as the line is
    // written (the period without an uploader logs why first).
    for (int place = 1; place <= ListedCount(kListedPlaces); ++place) {
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    if (place == (listed))                                                                                       \
        WriteListedSetting(GetLogger(), #name,                                                                   \
                           IsSecret(logged) ? setting_kinds::Text::Shown(ulmarsh::CLogClient::kMaskedValue)      \
                                            : setting_kinds::kind::Shown(Get##name()));
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"
        if (place == kBkgndFlushPeriodPlace)
            WriteListedSetting(GetLogger(), "BkgndFlushPeriod", setting_kinds::Int::Shown(GetBkgndFlushPeriod()));
        if (place == kFlushTimeoutPlace)
            WriteListedSetting(GetLogger(), "FlushTimeout", setting_kinds::Int::Shown(GetFlushTimeout()));
    }
}

void CKestrin::SetMorvaneVersionInfo()
{
    CVersionTool tool(GetKestrinDirectory().c_str());
    int major = 0, minor = 0, build = 0, contentIndex = 0;
    if (tool.GetQorVersion(&major, &minor, &build, &contentIndex, GetIntAttribute("ApplicationType", 0) == 1) < 0) {
        major = minor = build = contentIndex = 0;
        CLogMessage(GetLogger(), LOG_ERR, __FILE__, __LINE__)
            .Write("Ошибка при определении версии QOR (%s)", tool.GetLastErrorText());
    } else {
        CLogMessage(GetLogger(), LOG_INF, __FILE__, __LINE__)
            .Write("Версия QOR: %d.%d.%d.%04d-%04d", major, minor, build, contentIndex / 10000, contentIndex % 10000);
    }
    ulmarsh::SI<ulmarsh::IObjectCollection> extensions(m_client->GetExtensions());
    extensions->Clear();
    ulmarsh::SI<IExtension> extension;
    extension.Attach(CreateChild<IExtension>("Extension"));
    extension->SetType("ClientSoftInfo");
    extension->SetCritical(false);
    extension->AddParam("ClientType", "QOR");
    extension->AddParam("MajorVersion", IntToString(major).c_str());
    extension->AddParam("MinorVersion", IntToString(minor).c_str());
    extension->AddParam("Build", IntToString(build).c_str());
    extension->AddParam("ContentIndex", IntToString(contentIndex).c_str());
    extensions->Add(extension.Get());
    LogOk(GetLogger(), "SetMorvaneVersionInfo");
}

void CKestrin::UnSetMorvaneVersionInfo()
{
    ulmarsh::SI<ulmarsh::IObjectCollection>(m_client->GetExtensions())->Clear();
    LogOk(GetLogger(), "UnSetMorvaneVersionInfo");
}

void CKestrin::InitDbClient()
{
    const int result = m_store->Init();
    // The store's reason is CObject's, through its object part.
    if (result < 0)
        Fail(kErrDatabase, "%s", TextOrEmpty(ulmarsh::SI<ulmarsh::IObject>(m_store.Get())->GetLastErrorText(result)));
    LogOk(GetLogger(), "InitDbClient");
}

void CKestrin::UnInitDbClient()
{
    // The offline lists outlive UnInit; their rows' locks go with the store.
    ReleaseOfflineLocks();
    m_store->UnInit();
    LogOk(GetLogger(), "UnInitDbClient");
}

void CKestrin::InitBatchLoader()
{
    if (m_batchLoader.Get() != nullptr) {
        const int result = m_batchLoader->Init();
        if (result < 0) {
            const char* detail = m_batchLoader->GetLastErrorText(result);
            Fail(result, "%s", detail != nullptr ? detail : "");
        }
    }
    LogOk(GetLogger(), "InitBatchLoader");
}

void CKestrin::UnInitBatchLoader()
{
    if (m_batchLoader.Get() != nullptr) m_batchLoader->UnInit();
    LogOk(GetLogger(), "UnInitBatchLoader");
}

void CKestrin::InitLogMgr()
{
    if (m_logManager.Get() != nullptr) {
        m_logManager->AddDirectory((std::string(GetEnvVar("profile", "", kOwnFirst)) + "log").c_str());
        m_logManager->AddDirectory(UserLogDirectory(GetEnvVar("profile", "", kParentsOnly)).c_str());
        m_logManager->Start(kLogArchiveDays);
    }
    LogOk(GetLogger(), "InitLogMgr");
}

void CKestrin::UnInitLogMgr()
{
    if (m_logManager.Get() != nullptr) {
        m_logManager->RemoveDirectory((std::string(GetEnvVar("profile", "", kOwnFirst)) + "log").c_str());
        m_logManager->Stop();
    }
    LogOk(GetLogger(), "UnInitLogMgr");
}

void CKestrin::InitMorvane()
{
    const int result = m_client->Init();
    if (result < 0) Fail(result, "%s", ClientDetail(result));
    LogOk(GetLogger(), "InitMorvane");
}

void CKestrin::UnInitMorvane()
{
    m_client->UnInit();
    LogOk(GetLogger(), "UnInitMorvane");
}

void CKestrin::InitBackgroundFlush()
{
    if (EnableBkgndFlush(1) == 0) LogOk(GetLogger(), "InitBackgroundFlush");
}

void CKestrin::UnInitBackgroundFlush()
{
    if (EnableBkgndFlush(0) == 0) LogOk(GetLogger(), "UnInitBackgroundFlush");
}

void CKestrin::InitChequeBuilder()
{
    m_chequeBuilder.Attach(CreateChild<IChequeBuilder>("ChequeBuilder"));
    if (m_chequeBuilder.Get() == nullptr) {
        CLogMessage(GetLogger(), LOG_WAR, __FILE__, __LINE__).Write("ошибка при создании объекта ChequeBuilder");
        return;
    }
    SetScriptPath(WithName(GetKestrinDirectory(), "script.py").c_str());
    LogOk(GetLogger(), "InitChequeBuilder");
}

void CKestrin::UnInitChequeBuilder()
{
    m_chequeBuilder.Release();
    LogOk(GetLogger(), "UnInitChequeBuilder");
}

}  // namespace loyalty
