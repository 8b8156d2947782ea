/*
 * Runs the client side of the SOAP exchange with the processing centre: it keeps the connection
 * settings, sets up TLS, creates request objects and sends them. An online operation goes through
 * RunOnline, which validates the request, builds its SOAP form, calls and reads the answer, while
 * Guarded turns exceptions into stored errors. BatchLoad packs several requests into one call.
 * Init has to come before the online operations, since it prepares the TLS context and creates the
 * validator they use; UnInit releases the validator and closes the connection.
 */
#include "morvane.h"

#include "_log_client.h"
#include "common/exception_boundary.h"
#include "common/result_codes.h"
#include "common/text_or_empty.h"
#include "client_certificates.h"
#include "client_error_texts.h"
#include "trusted_files.h"
#include "object_mgr_interface.h"
#include "online_operation.h"
#include "query_info_interface.h"
#include "serializible2xml_interface.h"
#include "set_card_mapper_interface.h"
#include "ssl_callbacks.h"
#include "transaction_interface.h"
#include "validate_interface.h"
#include "xml_interface.h"

#include <boost/algorithm/string/trim.hpp>
#include <openssl/err.h>

#include <unistd.h>

#include <cstring>

namespace loyalty {

namespace {

// The logged XML form: card data hidden (bit 0) as the loyalty objects write
// it for logs; its text with the document's own line breaks.
constexpr int kMaskedXmlForm = 3;
constexpr int kXmlTextFlags = 2;

// A stored text for the SOAP context: NULL while it is empty, since the
// runtime takes any non-NULL proxy host, even "", as a proxy to connect
// through.
const char* TextOrNull(const std::string& text)
{
    // The pointer aims into the stored string and is good only until that string changes, so the
    // context has to be given a new one after each assignment.
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

CMorvane::CMorvane(ulmarsh::ISysObject* node)
    : CSoapClient(node),
      ulmarsh::CInterfaceImpl<IMorvane>(node),
      ulmarsh::CInterfaceImpl<IMorvane_1_10>(node),
      ulmarsh::CInterfaceImpl<IMorvane_1_9>(node),
      ulmarsh::CInterfaceImpl<IMorvane_1_8>(node),
      ulmarsh::CInterfaceImpl<IMorvaneBatchLoad>(node),
      m_initialised(false),
      m_hooks(*this, *this)
{
}

int CMorvane::OnCreate()
{
    return Guarded([&] {
        m_extensions.Create("Collection", static_cast<ulmarsh::IObject*>(this));
        // The mapper is optional: with UseCardMapper at 0 m_cardMapper stays empty, and the code
        // using it has to allow for that. Asked for but not created, it makes the whole creation
        // fail with -1.
        if (GetIntAttribute("UseCardMapper", 0) != 0 &&
            !m_cardMapper.Create("CardMapper", static_cast<ulmarsh::IObject*>(this)))
            return -1;
        return 0;
    });
}

void CMorvane::OnDestroy()
{
    // A client still running is shut down while its child objects exist. An explicit UnInit has
    // already cleared the flag, so the shutdown is not repeated here.
    if (m_initialised) UnInit();
    m_cardMapper.Release();
    m_extensions.Release();
    MarkNotAttached();
}

ulmarsh::Interface* CMorvane::QueryAggregated(const char* id)
{
    // Without a mapper the query ends in null, as for an interface this object does not have.
    if (m_cardMapper.Get() != nullptr && std::strcmp(id, ICardMapper::IID) == 0)
        return m_cardMapper->QueryInterface(id);
    return nullptr;
}

const char* CMorvane::GetErrorText(int code)
{
    return GetClientErrorText(code);
}

const char* CMorvane::GetLastErrorText(int code)
{
    return CObject::GetLastErrorText(code);
}

int CMorvane::BeforeCall()
{
    // An empty address is refused before the hooks begin an exchange, so no time limit is started
    // for a call that cannot be made.
    if (!m_settings.ConnectionString.empty()) {
        m_hooks.BeginExchange(CConnectionHooks::ExchangeLimit(*this));
        return 0;
    }
    QOR_LOG_ERR("Неверный адрес подключения к ПЦ (см. свойство ConnectionString).");
    return kErrConnectionString;
}

void CMorvane::AfterCall(int)
{
    m_hooks.EndExchange();
    // OpenSSL keeps its error queue per thread; entries left by this call could otherwise be taken
    // for the cause of a later failure.
    ERR_clear_error();
}

int CMorvane::TranslateSoapError(int soapError)
{
    // The runtime's code goes through the hooks before it is mapped, and the mapping also learns
    // whether connections are allowed; both are needed to tell one kind of failed call from
    // another.
    return MapSoapError(m_hooks.ErrorOfExchange(soapError), m_hooks.ConnectionsAllowed());
}

int CMorvane::liteEcho(const std::string& url, std::string& body)
{
    return LiteEchoAnsweredByAnyStatus(url, body);
}

void CMorvane::Log(int level, const std::string& message, const char* file, int line, const char* function)
{
    static const int kLevels[] = {ulmarsh::LOG_ERR, ulmarsh::LOG_WAR, ulmarsh::LOG_INF, ulmarsh::LOG_DBG};
    // Levels 0 to 3 index the table, so 0 gives LOG_ERR and 3 gives LOG_DBG; a level outside it,
    // such as -1 or 4, is logged as a warning instead of reading past the array.
    const int logLevel = level >= 0 && level < 4 ? kLevels[level] : ulmarsh::LOG_WAR;
    // The caller's file, line and function go into the text, because the log record itself is
    // given the location of this function.
    const std::string text =
        message + " [ " + TextOrEmpty(file) + ":" + std::to_string(line) + " " + TextOrEmpty(function) + " ] ";
    ulmarsh::CLogMessage(GetLogger(), logLevel, __FILE__, __LINE__).Log(text.c_str());
}

bool CMorvane::NamedByRoot(const char* setting, const std::string& value)
{
    // True when the process has effective user 0, or when the value equals what GetEnvVar gives
    // for the setting. Init uses the answer to choose between the plain and the "Users" kind of
    // file name for the key and CA files.
    return geteuid() == 0 || value == TextOrEmpty(GetEnvVar(setting, "", 3));
}

int CMorvane::Init()
{
    ulmarsh::CLogClient::Init(this);
    QOR_TRACE(trace, "Инициализация");
    // Set ahead of the steps that can fail, so that OnDestroy also undoes a start that stopped
    // halfway.
    m_initialised = true;
    return Guarded([&] {
        if (m_settings.KeyFilePath.empty() && m_settings.CertFilePath.empty())
            QOR_LOG_WAR(
                "Не задан ни один из параметров сертификата SSL (будет использовано анонимное подключение к ПЦ)");
        // Working copies: the conversion may put other paths into them while the settings keep the
        // names as configured. The comparison of caFile with the setting further down relies on
        // this.
        std::string keyFile = m_settings.KeyFilePath;
        std::string caFile = m_settings.CertFilePath;
        // A key file the conversion refused is the whole cause: its name is
        // never handed to the TLS set-up, which would read what stands
        // there by then.
        std::string cause;
        const EntryName keyKind =
            NamedByRoot("KeyFilePath", m_settings.KeyFilePath) ? EntryName::KeyFile : EntryName::UsersKeyFile;
        const EntryName caKind =
            NamedByRoot("CertFilePath", m_settings.CertFilePath) ? EntryName::CaFile : EntryName::UsersCaFile;
        const bool converted =
            ConvertCertificates(*this, TextOrEmpty(GetEnvVar("profile", "", 3)), m_settings.KeyFilePath,
                                m_settings.KeyPassword, keyFile, caFile, &cause, keyKind) == 0;
        // A trace parser of an earlier Init may be hooked to the connection
        // still open: it goes before the TLS context is set up again.
        DetachSslParser();
        // With a key file named, TLS is set up only after a successful conversion. With none
        // named, the conversion's result does not hold up the start, so a connection without a
        // client certificate stays possible.
        if (converted || m_settings.KeyFilePath.empty()) {
            // The CA file's cause, when it was that; else the runtime's.
            cause.clear();
            // The CA file the settings name is judged at every start, also
            // where the key file's own chain is trusted in its place.
            const bool chain = caFile != m_settings.CertFilePath;
            if (chain && !m_settings.CertFilePath.empty()) sslpp::JudgeCaFile(m_settings.CertFilePath, caKind, &cause);
            // The order of these tests matters. A cause from JudgeCaFile skips the set-up
            // altogether; after a failed set-up cause is tested again, because the call may have
            // filled it, and only if it is still empty does the runtime's fault text take its
            // place.
            if (cause.empty() &&
                SetUpTlsContext(*this, *this, keyFile, m_settings.KeyPassword, caFile, &cause,
                                chain ? EntryName::KeyFile : caKind) != SOAP_OK &&
                cause.empty())
                cause = std::string(GetFaultString()) + " (" + GetFaultDetail() + ")";
        }
        // A cause left by one of the steps above ends the start here, before the trace parser, the
        // validator and the path registration exist.
        if (!cause.empty()) {
            QOR_LOG_ERR("%s", cause.c_str());
            // The text is passed as an argument and not as the format, since a file name inside it
            // may contain a percent sign.
            return SetError(kErrSslInit, "%s", cause.c_str());
        }
        AttachSslParser();
        // The validator comes before the registration, so a client that could not get one is not
        // registered. A missing object manager, by contrast, does not stop the start.
        if (!m_validator.Create("Validator", static_cast<ulmarsh::IObject*>(this))) return -1;
        if (ulmarsh::SI<ulmarsh::IObjectMgr> objectMgr = ObjectMgr())
            objectMgr->RegisterObjectPath(static_cast<ulmarsh::IObject*>(this));
        return CSoapClient::Init();
    });
}

int CMorvane::UnInit()
{
    QOR_TRACE(trace, "Завершение работы");
    m_initialised = false;
    // Reverses the registration made by Init. It also runs after a start that failed before
    // registering, because the flag was set by then.
    if (ulmarsh::SI<ulmarsh::IObjectMgr> objectMgr = ObjectMgr())
        objectMgr->UnregisterObjectPath(static_cast<ulmarsh::IObject*>(this));
    m_validator.Release();
    // The connection is closed before the parser is detached, so the trace callbacks outlast the
    // connection they are hooked to.
    CloseConnection();
    DetachSslParser();
    MarkNotAttached();
    return CSoapClient::UnInit();
}

void CMorvane::AttachSslParser()
{
    // The parser serves tracing only, so failing to create it costs a warning and Init carries on.
    if (m_sslParser.Create("SSLParser", static_cast<ulmarsh::IObject*>(this)))
        sslpp::InstallSslCallbacks(this, m_sslParser.Get());
    else
        QOR_LOG_WAR("Ошибка при создании объекта SSL Parser - логирование SSL выполняться не будет");
}

void CMorvane::DetachSslParser()
{
    // The callbacks were given a pointer to the parser and therefore have to go before it is
    // released. Init calls this on its first run too, when nothing has been attached yet.
    sslpp::RemoveSslCallbacks(this);
    m_sslParser.Release();
}

ulmarsh::SI<ulmarsh::IObjectMgr> CMorvane::ObjectMgr()
{
    return ulmarsh::SI<ulmarsh::IObjectMgr>(GetFactory());
}

int CMorvane::Echo()
{
    return CSoapClient::Echo();
}

int CMorvane::DisableConnections()
{
    return m_hooks.DisableConnections();
}

int CMorvane::EnableConnections()
{
    return m_hooks.EnableConnections();
}

ulmarsh::IObjectCollection* CMorvane::GetExtensions()
{
    // Handed out without a further reference, unlike the objects from the Create methods, whose
    // reference the caller has to release.
    return m_extensions.Get();
}

// Settings: the texts live in the object; the SOAP context points at them.

// Stored without leading and trailing white space: the SOAP endpoint.
template <>
void CMorvane::Stored<CMorvane::Setting::ConnectionString>()
{
    // Trimming comes before c_str, since it changes the string the endpoint points at. An address
    // of blanks alone becomes empty here and is then refused by BeforeCall.
    boost::algorithm::trim(m_settings.ConnectionString);
    soap_endpoint = m_settings.ConnectionString.c_str();
}

template <>
void CMorvane::Stored<CMorvane::Setting::ConnectTimeout>()
{
    connect_timeout = m_settings.ConnectTimeout;
}

template <>
void CMorvane::Stored<CMorvane::Setting::SendRecvTimeout>()
{
    // One setting serves both directions, so sending and receiving cannot be given different
    // limits.
    send_timeout = m_settings.SendRecvTimeout;
    recv_timeout = m_settings.SendRecvTimeout;
}

template <>
void CMorvane::Stored<CMorvane::Setting::ProxyHost>()
{
    proxy_host = TextOrNull(m_settings.ProxyHost);
}

template <>
void CMorvane::Stored<CMorvane::Setting::ProxyPort>()
{
    proxy_port = m_settings.ProxyPort;
}

template <>
void CMorvane::Stored<CMorvane::Setting::ProxyUserId>()
{
    proxy_userid = TextOrNull(m_settings.ProxyUserId);
}

template <>
void CMorvane::Stored<CMorvane::Setting::ProxyUserPassword>()
{
    proxy_passwd = TextOrNull(m_settings.ProxyUserPassword);
}

// Makes a setter and a getter from a row of connection_settings.def. Applies decides, from the
// row's stored column and whether the argument is empty, if the kept value is replaced. Stored
// runs in either case, so after an assignment, which may move a string's buffer, the SOAP context
// is pointed at the current text.
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    int CMorvane::Set##name(setting_kinds::kind::Arg value)                                                      \
    {                                                                                                            \
        if (setting_kinds::Applies(setting_kinds::stored, setting_kinds::kind::IsEmpty(value)))                  \
            m_settings.name = setting_kinds::kind::Keep(value);                                                  \
        Stored<Setting::name>();                                                                                 \
        return 0;                                                                                                \
    }                                                                                                            \
    setting_kinds::kind::Value CMorvane::Get##name()                                                             \
    {                                                                                                            \
        return setting_kinds::kind::Give(m_settings.name);                                                       \
    }
// Rows listed under this second name get the same setter and getter as the others.
#define CONNECTION_SETTING_UNRECORDED CONNECTION_SETTING
#include "connection_settings.def"

// The forward rows of morvane_operations.def: through the interface, so that
// a derived client's override serves the inner call too.
#define MORVANE_FORWARD(version, name, parameters, arguments, target, targetArguments) \
    int CMorvane::name parameters                                                      \
    {                                                                                  \
        return target targetArguments;                                                 \
    }
#include "morvane_operations.def"

void CMorvane::ClearError()
{
    SetError(0, nullptr);
}

// Runs body and returns its result. An exception is logged and becomes the stored error instead: a
// CException is handed to SetError whole, while a standard or unknown one is stored under -1.
template <class Body>
int CMorvane::Guarded(Body body)
{
    // Nothing may cross the interface boundary.
    const auto handlers = BoundaryHandlers{
        [this](const ulmarsh::CException& e) {
            QOR_LOG_ERR("%s", e.what());
            return SetError(e);
        },
        [this](const std::exception& e) {
            QOR_LOG_ERR("%s", e.what());
            return SetError(-1, "%s", e.what());
        },
        [this]() {
            QOR_LOG_ERR("unknown exception");
            return SetError(-1, "unknown exception");
        },
    };
    return AtExceptionBoundary<ulmarsh::CException>(body, handlers);
}

void CMorvane::DumpObjectXml(const char* elementName, ulmarsh::Interface* object)
{
    // The XML form is built for its log line only: not when nobody hears it.
    if (!ulmarsh::IsHeard(GetLogger(), ulmarsh::LOG_INF)) return;
    // The result is dropped on purpose: a form that cannot be built costs its log line, not the
    // operation being logged.
    Guarded([&] {
        ulmarsh::SI<ulmarsh::ISerializible2Xml> form(object);
        ulmarsh::IFactory* factory = GetFactory();
        if (form.Get() == nullptr || factory == nullptr) return 0;
        std::string name = TextOrEmpty(elementName);
        // ValidateRequest passes no element name; the object's configured name then serves, or an
        // empty one if the object does not answer IObject.
        if (name.empty()) {
            ulmarsh::SI<ulmarsh::IObject> named(object);
            name = named.Get() != nullptr ? TextOrEmpty(named->GetConfigName()) : "";
        }
        ulmarsh::SI<ulmarsh::IXml> xml;
        xml.Attach(factory->SaveObjectToXml(name.c_str(), form.Get(), kMaskedXmlForm));
        if (xml.Get() == nullptr)
            QOR_LOG(ulmarsh::LOG_ASSERT, "внутренняя ошибка - не удалось создать XML представление объекта");
        else
            QOR_LOG_INF("%s", xml->GetXmlText(kXmlTextFlags));
        return 0;
    });
}

// Returns 0 for a request that may be sent, otherwise stores kErrInvalidRequest. Internal faults,
// such as a null request or one without IValidate, are detailed in the log while the caller gets
// one general text; a failure found by the request's own Validate is passed on in its own words.
int CMorvane::ValidateRequest(ulmarsh::Interface* request, bool dump)
{
    if (request == nullptr) {
        QOR_LOG(ulmarsh::LOG_ASSERT, "Внутренняя программная ошибка (аргумент функции = NULL)");
        return SetError(kErrInvalidRequest, "Внутренняя программная ошибка");
    }
    // RunOnline passes false, as it has already dumped the request under the element name of its
    // row.
    if (dump) DumpObjectXml(nullptr, request);
    ulmarsh::SI<IValidate> validate(request);
    if (validate.Get() == nullptr) {
        QOR_LOG(ulmarsh::LOG_ASSERT, "Внутренняя программная ошибка (интерфейс не поддерживается)");
        return SetError(kErrInvalidRequest, "Внутренняя программная ошибка");
    }
    // A request missing one of its own lists, or a client without its
    // validator: not a request that can be sent.
    const auto refused = [this](const char* text) {
        QOR_LOG_ERR("%s", text);
        return SetError(kErrInvalidRequest, "Внутренняя программная ошибка");
    };
    // These handlers replace those of Guarded, which would store a standard exception as -1 with
    // its own text; here it has to end as kErrInvalidRequest like the other refusals.
    const auto handlers = BoundaryHandlers{
        [&](const std::exception& e) { return refused(e.what()); },
        [&]() { return refused("unknown exception"); },
    };
    return AtExceptionBoundary<>(
        [&] {
            const char* failure = validate->Validate(m_validator.Get());
            return failure != nullptr ? SetError(kErrInvalidRequest, "%s", failure) : 0;
        },
        handlers);
}

// The common path of the online operations: the row supplies the titles and the build, call and
// read steps, and this method fixes their order. Each step runs only if the one before it
// succeeded, so a refused request never reaches the connection.
template <class Row>
int CMorvane::RunOnline(const Row& row, typename Row::RequestType* request, typename Row::ResponseType* response)
{
    QOR_TRACE(trace, "%s", row.title);
    // Clears what an earlier call stored, so that the error text read at the end belongs to this
    // operation.
    ClearError();
    DumpObjectXml(row.requestDump, request);
    const int result = Guarded([&]() -> int {
        int status = ValidateRequest(request, false);
        if (status < 0) return status;
        // The builder takes the nested parts of the SOAP request from this arena, so it has to
        // live until the call is over.
        CMultyTypeFactory arena;
        typename Row::SoapRequestType soapRequest;
        CRequestBuilder builder(*this, arena);
        status = (builder.*row.build)(request, &soapRequest);
        if (status < 0) return status;
        // Opened only once the request is complete, and held until the answer has been read and
        // logged.
        const CExchangeScope exchange(*this);
        typename Row::WrapperType answer{};
        status = Call(row.call, &soapRequest, answer);
        // Here any non-zero status is a failure, whereas validation and building fail only with a
        // negative one.
        if (status != 0) return status;
        CResponseReader reader(*this);
        status = (reader.*row.read)(answer.*row.answer, response);
        // A row without a responseDump name logs no answer. With one, an answer whose reading
        // failed is logged only under kDumpAlways.
        if (row.responseDump != nullptr && ((row.outcome & kDumpAlways) != 0 || status >= 0))
            DumpObjectXml(row.responseDump, response);
        // A negative status is returned as it is. Otherwise the row decides: a status of 2 comes
        // back as 2 with kStatusIsResult and as 0 without it.
        return status < 0 || (row.outcome & kStatusIsResult) != 0 ? status : 0;
    });
    if (result != 0) trace.SetStatus(result, "%s", TextOrEmpty(GetLastErrorText(result)));
    return result;
}

int CMorvane::GetInfo(const char* clientId, int clientIdType, IAuthResponse* response)
{
    return Guarded([&] {
        ulmarsh::SI<IInfoRequest> request;
        // Attach takes over the reference that Handed counted for the caller, so the request is
        // released when this scope ends.
        request.Attach(CreateInfoRequest());
        // A second interface of the same object: what is set through it lands in the request
        // passed on below.
        ulmarsh::SI<ITransaction> transaction(request.Get());
        transaction->SetClientID(clientId);
        transaction->SetClientIDType(clientIdType);
        // This object's own form: the real-time client's wrapper already
        // runs around this call and must not run again inside it.
        return CMorvane::GetInfo(static_cast<ulmarsh::Interface*>(request.Get()), response);
    });
}

int CMorvane::GetInfoDeals(const char* clientId, int clientIdType, IInfoDealsResponse* response)
{
    return Guarded([&] {
        ulmarsh::SI<ITransaction> transaction;
        transaction.Attach(CreateTransaction());
        transaction->SetClientID(clientId);
        transaction->SetClientIDType(clientIdType);
        // The qualified name keeps the call on this class's own form, as in GetInfo. The plain
        // transaction itself serves as the request.
        return CMorvane::GetInfoDeals(static_cast<ulmarsh::Interface*>(transaction.Get()), response);
    });
}

// The online rows of morvane_operations.def, each run from its row of the
// online table. The flags of some belong to the loyalty core: unused here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define MORVANE_ONLINE(version, name, parameters, arguments, stub, response, title, requestDump, responseDump, build, \
                       call, answer, read, outcome)                                                                   \
    int CMorvane::name parameters                                                                                     \
    {                                                                                                                 \
        return RunOnline(online::k##name, request, response);                                                         \
    }
#include "morvane_operations.def"
#pragma GCC diagnostic pop

// Packs authorisations, refunds and cardholder requests into one call. Request i becomes item i
// whatever its type, so positions in the packet match those in the caller's array. The elements
// are not put through ValidateRequest here.
int CMorvane::BatchLoad(IQueryInfo** requests, int count)
{
    QOR_TRACE(trace, "Выгрузка батча, выполнение online запроса");
    ClearError();
    const int result = Guarded([&]() -> int {
        // A null array or a count of 0 or less counts as an empty list; the packet is then sent
        // with no items.
        const int size = requests != nullptr && count > 0 ? count : 0;
        CMultyTypeFactory arena;
        CRequestBuilder builder(*this, arena);
        ns1__BatchRequestData packet;
        packet.sequence = arena.Create<ns1__BatchRequestSequence>(1);
        packet.sequence->__sizeitem = size;
        packet.sequence->item = arena.Create<ns1__BatchRequestItem*>(size);
        for (int i = 0; i < size; ++i) {
            ns1__BatchRequestItem* item = arena.Create<ns1__BatchRequestItem>(1);
            packet.sequence->item[i] = item;
            DumpObjectXml("BatchOperation", requests[i]);
            // An element whose operation is unknown stays in the packet
            // empty: the centre refuses it rather than the caller taking it
            // as uploaded.
            const int type = requests[i] != nullptr ? requests[i]->GetOperationType() : 0;
            // Stays 0 in the cardholder and unknown branches, which report no filling result.
            int filled = 0;
            if (type == IQueryInfo::kAuthorisation) {
                // The tag tells the SOAP runtime which union member to write, so tag and pointer
                // have to be set as a pair. The unknown branch sets neither.
                item->__union_BatchRequestItem = SOAP_UNION__ns1__union_BatchRequestItem_authData;
                item->union_BatchRequestItem.authData = arena.Create<ns1__AuthRequestData>(1);
                filled = builder.FillAuthRequestData(ulmarsh::SI<IAuthRequest>(requests[i]).Get(),
                                                     item->union_BatchRequestItem.authData);
            } else if (type == IQueryInfo::kRefund) {
                item->__union_BatchRequestItem = SOAP_UNION__ns1__union_BatchRequestItem_refundData;
                item->union_BatchRequestItem.refundData = arena.Create<ns1__RefundRequestData>(1);
                filled = builder.FillRefundRequestData(ulmarsh::SI<IRefundRequest>(requests[i]).Get(),
                                                       item->union_BatchRequestItem.refundData);
            } else if (type == IQueryInfo::kCardholder) {
                item->__union_BatchRequestItem = SOAP_UNION__ns1__union_BatchRequestItem_setCardHolder;
                item->union_BatchRequestItem.setCardHolder = arena.Create<ns1__CardholderRequestData>(1);
                builder.FillCardholderRequestData(ulmarsh::SI<ICardholderRequest>(requests[i]).Get(),
                                                  item->union_BatchRequestItem.setCardHolder);
            } else {
                QOR_LOG_ERR("неизвестный тип операции - пропускаем");
            }
            QOR_LOG_ASSERT(filled == 0, "Неверные данные запроса ");
        }
        const CExchangeScope exchange(*this);
        ns1__batchLoadResponse answer{};
        const int status = Call(&SoapProxy::batchLoad, &packet, answer);
        if (status != 0) return status;
        CResponseReader reader(*this);
        // Only the status of the packet as a whole is read; no result is given for single
        // elements.
        return reader.ReadStatus(answer.status, "BatchLoad Response");
    });
    if (result != 0) trace.SetStatus(result, "%s", TextOrEmpty(GetLastErrorText(result)));
    return result;
}

// The object factory methods: configured name, interface, and what a new
// request is given.

namespace {

// Each kind adds to the one before: a prefilled request gets terminal, location and partner from
// the settings, a mapped one the card mapper as well. The value comes from the fill column of the
// operation rows.
enum CreateKind
{
    kPlainObject,
    kPrefilledRequest,
    kMappedRequest
};

// Gives the caller a reference of its own. The smart pointer drops its reference when it goes out
// of scope, so without AddRef the object could be gone before the caller uses it. Null is passed
// through.
template <class I>
I* Handed(const ulmarsh::SI<I>& object)
{
    if (object.Get() != nullptr) object->AddRef();
    return object.Get();
}

// The first entry of items that answers I and matches.
template <class I, class Match>
I* FindFirst(ulmarsh::IObjectCollection* items, Match match)
{
    // The null test is part of the loop condition, so a null collection behaves like an empty one
    // and the search returns null.
    for (int i = 0; items != nullptr && i < items->GetCount(); ++i) {
        ulmarsh::SI<I> item(items->GetAt(i));
        if (item.Get() != nullptr && match(*item.Get())) return item.Get();
    }
    return nullptr;
}

// Compares exactly, case included. A null text equals an empty one, so neither side has to be
// checked by the callers.
bool Same(const char* a, const char* b)
{
    return std::strcmp(TextOrEmpty(a), TextOrEmpty(b)) == 0;
}

}  // namespace

// Creates the object configured under name and fills it according to kind. If filling throws,
// Guarded has stored the error and the caller gets null; the half-filled object is released with
// the smart pointer.
template <class I>
I* CMorvane::CreateConfigured(const char* name, int kind)
{
    ulmarsh::SI<I> created;
    const int result = Guarded([&] {
        created.Create(name, static_cast<ulmarsh::IObject*>(this));
        // A plain object need not answer ITransaction, so it has to leave before the query below.
        if (kind == kPlainObject) return 0;
        ulmarsh::SI<ITransaction> transaction(created.Get());
        transaction->SetTerminal(m_settings.Terminal.c_str());
        transaction->SetLocation(m_settings.Location.c_str());
        transaction->SetPartnerID(m_settings.PartnerID);
        if (kind == kMappedRequest) {
            ulmarsh::SI<ISetCardMapper> mapped(created.Get());
            QOR_LOG_ASSERT(mapped.Get() != nullptr, "Интерфейс не поддерживается");
            // Null is passed when the client runs without a mapper.
            mapped->SetCardMapper(m_cardMapper.Get());
        }
        return 0;
    });
    return result == 0 ? Handed(created) : nullptr;
}

// The row's name serves twice: a row InfoRequest yields CreateInfoRequest, which asks for the
// object configured as "InfoRequest". Renaming one means renaming the other.
#define MORVANE_CREATE(version, I, Name, fill)   \
    I* CMorvane::Create##Name()                  \
    {                                            \
        return CreateConfigured<I>(#Name, fill); \
    }
#include "morvane_operations.def"

// All three texts have to match. A null argument is not a wildcard: it matches only an item whose
// own field is empty.
ICardInfoItem* CMorvane::FindCardInfoItem(ulmarsh::IObjectCollection* items, const char* name, const char* type,
                                          const char* relation)
{
    return FindFirst<ICardInfoItem>(items, [&](ICardInfoItem& item) {
        return Same(item.GetName(), name) && Same(item.GetType(), type) && Same(item.GetRelation(), relation);
    });
}

IFmtCardInfoItem* CMorvane::FindFmtCardInfoItem(ulmarsh::IObjectCollection* items, const char* name)
{
    return FindFirst<IFmtCardInfoItem>(items, [&](IFmtCardInfoItem& item) { return Same(item.GetName(), name); });
}

// With several payments by the same means, the first in the collection's order is returned.
IPaymentItem* CMorvane::FindPaymentItem(ulmarsh::IObjectCollection* items, const char* payMeans)
{
    return FindFirst<IPaymentItem>(items, [&](IPaymentItem& item) { return Same(item.GetPayMeans(), payMeans); });
}

// The critical flag is part of the key, so a critical and a non-critical extension of one type are
// found separately.
IExtension* CMorvane::FindExtension(ulmarsh::IObjectCollection* items, const char* type, bool critical)
{
    return FindFirst<IExtension>(
        items, [&](IExtension& item) { return Same(item.GetType(), type) && item.GetCritical() == critical; });
}

}  // namespace loyalty
