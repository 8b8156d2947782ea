// CMorvane: the processing-centre client object, configured as
// "BatchLoaderMorvane" and the base of the real-time client.
#pragma once

#include "ISSLParser.h"
#include "card_mapper_interface.h"
#include "connection_hooks.h"
#include "connection_setting_kinds.h"
#include "interface_impl.h"
#include "log_interface.h"
#include "morvane_1_10_interface.h"
#include "morvane_batch_load_interface.h"
#include "morvane_interface.h"
#include "object_collection_interface.h"
#include "smart_interface.h"
#include "soap_client.h"
#include "validator_interface.h"

#include <string>

namespace loyalty {

// One SOAP context (the proxy in CSoapClient) serves one operation at a
// time: callers serialise the operations, Init and UnInit. Only
// DisableConnections and EnableConnections may come from another thread.
class CMorvane : public CSoapClient,
                 public ulmarsh::CInterfaceImpl<IMorvane>,
                 public ulmarsh::CInterfaceImpl<IMorvane_1_10>,
                 public ulmarsh::CInterfaceImpl<IMorvane_1_9>,
                 public ulmarsh::CInterfaceImpl<IMorvane_1_8>,
                 public ulmarsh::CInterfaceImpl<IMorvaneBatchLoad>,
                 public sslpp::ILog
{
public:
    static constexpr const char* TypeId = "64422DDB-C47D-4718-BFCD-4DA4A5A091F8";

    explicit CMorvane(ulmarsh::ISysObject* node);

    // Creates the child "Collection" (its absence only leaves GetExtensions
    // NULL) and, when the attribute "UseCardMapper" is non-zero,
    // "CardMapper", whose absence fails the creation (-1).
    int OnCreate() override;
    // Runs UnInit when Init was not undone, so nothing stays registered or
    // hooked to a released child; then releases the card mapper and the
    // extension collection.
    void OnDestroy() override;
    // "loyalty::ICardMapper": the card mapper child's answer; else NULL.
    ulmarsh::Interface* QueryAggregated(const char* id) override;

    const char* GetErrorText(int code) override;
    const char* GetLastErrorText(int code) override;

    // CSoapClient
    // -583 without a ConnectionString (logged at ERR, last error untouched);
    // otherwise bounds the exchange by the connect limit plus the
    // send/receive limit (the connection hooks cut it when that passes).
    int BeforeCall() override;
    // Ends the exchange's bound; empties the TLS library's error queue of
    // the calling thread.
    void AfterCall(int soapError) override;
    // -582 for any failure while connections are refused.
    int TranslateSoapError(int soapError) override;
    // An HTTP error status counts as an answer: 0.
    int liteEcho(const std::string& url, std::string& body) override;

    // sslpp::ILog: message + " [ file:line function ] " at ERR, WAR, INF or
    // DBG for the levels 0-3, WAR for any other.
    void Log(int level, const std::string& message, const char* file, int line, const char* function) override;

    // IMorvane (all versions), contracts in morvane_operations.def.
#define MORVANE_OPERATION(result, name, parameters) result name parameters override;
#define MORVANE_OPERATION_1_8 MORVANE_OPERATION
#define MORVANE_OPERATION_1_9 MORVANE_OPERATION
#define MORVANE_OPERATION_1_10 MORVANE_OPERATION
#define MORVANE_OPERATION_1_11 MORVANE_OPERATION
#include "morvane_operations.def"
#undef MORVANE_OPERATION

    // IMorvaneBatchLoad
    int BatchLoad(IQueryInfo** requests, int count) override;

    // What the request builders and answer readers use of the client.
    // The card mapper child, or NULL (no reference added).
    ICardMapper* CardMapper() const
    {
        return m_cardMapper.Get();
    }
    // Last error: code 0, empty text.
    void ClearError();
    // Logs object's masked XML form (flags 3) at INF under elementName, or
    // under its configured name when elementName is NULL or empty; nothing
    // for an object without an XML form. Never throws.
    void DumpObjectXml(const char* elementName, ulmarsh::Interface* object);

private:
    // Whether root's settings named the file the setting (CertFilePath,
    // KeyFilePath) holds at value: every setting of root's kit, and what
    // env_vars.xml gives (root's, judged at every start); else the kit
    // user's own settings chose it (its program's setter, tessik.<user>.xml),
    // and no command is printed for a file of root's there, which may be
    // any file of the system (settings_rules.h).
    bool NamedByRoot(const char* setting, const std::string& value);
    // One online operation on the road every one follows: trace, cleared
    // last error, request dump, validation through the interface, the
    // request built in a per-call arena, the call, the answer read, the
    // response dump and the result (online_operation.h).
    template <class Row>
    int RunOnline(const Row& row, typename Row::RequestType* request, typename Row::ResponseType* response);
    // body's result; what it throws becomes the last error and the result:
    // a CException's code, -1 for any other exception. Logged once at ERR.
    template <class Body>
    int Guarded(Body body);
    // The configured object name as I; with kind kPrefilledRequest or
    // kMappedRequest a request given the client's Terminal, Location and
    // PartnerID (and with kMappedRequest its card mapper). NULL, logged,
    // when it cannot be made so.
    template <class I>
    I* CreateConfigured(const char* name, int kind);

    // Creates the TLS trace "SSLParser" and hooks it to the TLS context; its
    // absence is only logged.
    void AttachSslParser();
    // Takes the trace's callbacks off the TLS context and its connection,
    // then releases it.
    void DetachSslParser();
    // The factory's object manager, or empty.
    ulmarsh::SI<ulmarsh::IObjectMgr> ObjectMgr();

    // The connection settings, by name.
    enum class Setting
    {
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) name,
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"
    };
    // What the SOAP context takes of a setting just stored; most stay in
    // the object alone (morvane.cpp).
    template <Setting>
    void Stored()
    {
    }

    // The connection settings (connection_settings.def) as set.
    struct CSettings
    {
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    setting_kinds::kind::Kept name = {};
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"
    } m_settings;
    ulmarsh::SI<IValidator> m_validator;
    ulmarsh::SI<ICardMapper> m_cardMapper;
    ulmarsh::SI<ISSLParser> m_sslParser;
    ulmarsh::SI<ulmarsh::IObjectCollection> m_extensions;
    // Whether Init ran without its UnInit yet; only for OnDestroy.
    bool m_initialised;
    CConnectionHooks m_hooks;
};

}  // namespace loyalty
