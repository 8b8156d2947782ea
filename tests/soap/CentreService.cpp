/*
 * Plays the server's side of one connection. Each operation but echo hands its decoded request and
 * a reference to its answer pointer to Handle, which records the call with the centre, takes the
 * script for that operation name, lets Deviate delay, drop or replace the reply, and only then has
 * NewAnswer build the answer. echo walks the same steps itself because it answers with plain text,
 * and ServeGet shares Deviate, so pings and calls count against one limit. Requests live in the
 * connection's own soap context and built answers in scratch_, so reading scripted XML does not
 * disturb the call being served.
 */
#include "CentreService.h"

#include "TestCentre.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <sstream>

namespace qor_test {

namespace qc = qor_centre;

namespace {

// The slot and its text both belong to the given context and last until its soap_end; null when
// the slot cannot be allocated.
char** NewTextSlot(struct soap* soap, const std::string& text)
{
    auto slot = static_cast<char**>(soap_malloc(soap, sizeof(char*)));
    if (slot) *slot = soap_strdup(soap, text.c_str());
    return slot;
}

void SetStatus(struct soap* soap, qc::ns1__ResponseStatus& status, const CentreReply& reply)
{
    status.code = reply.statusCode;
    // A null description leaves the element out, while a slot holding "" would send an empty one.
    status.description = reply.statusText.empty() ? nullptr : NewTextSlot(soap, reply.statusText);
}

// Where each answer type keeps its status.
qc::ns1__ResponseStatus* StatusOf(struct soap*, qc::ns1__ResponseStatus& answer)
{
    return &answer;
}

// A status that the scripted content already brought is kept and later overwritten in place; a new
// one is made only where there is none.
template <class Answer>
qc::ns1__ResponseStatus* OwnStatus(struct soap* soap, Answer& answer)
{
    if (!answer.status) answer.status = qc::soap_new_ns1__ResponseStatus(soap);
    return answer.status;
}
qc::ns1__ResponseStatus* StatusOf(struct soap* soap, qc::ns1__AuthResponseData& answer)
{
    return OwnStatus(soap, answer);
}
qc::ns1__ResponseStatus* StatusOf(struct soap* soap, qc::ns1__TokenResponseData& answer)
{
    return OwnStatus(soap, answer);
}

// The status sits two levels down, in authRes. The StatusOf overload for ns1__AuthResponseData
// must stay above this template: argument-dependent lookup does not search this namespace, so an
// overload declared later would not be found.
template <class Answer>
qc::ns1__ResponseStatus* AuthResStatus(struct soap* soap, Answer& answer)
{
    if (!answer.authRes) answer.authRes = qc::soap_new_ns1__AuthResponseData(soap);
    return answer.authRes ? StatusOf(soap, *answer.authRes) : nullptr;
}
qc::ns1__ResponseStatus* StatusOf(struct soap* soap, qc::ns1__RefundResponseData& answer)
{
    return AuthResStatus(soap, answer);
}
qc::ns1__ResponseStatus* StatusOf(struct soap* soap, qc::ns1__InfoDealsResponseData& answer)
{
    return AuthResStatus(soap, answer);
}
qc::ns1__ResponseStatus* StatusOf(struct soap* soap, qc::ns1__IssueDealResponseData& answer)
{
    return AuthResStatus(soap, answer);
}

// A deep copy of the decoded request in the centre's store.
template <class Request>
CentreRequest Keep(struct soap* store, const Request* request)
{
    // The alternative is named explicitly so that an absent request is still held as a null
    // pointer of its own operation's type. The copy is deep because FreeAnswered frees the
    // original once the call is answered.
    return CentreRequest(std::in_place_type<const Request*>, request ? request->soap_dup(store) : nullptr);
}

}  // namespace

// plainSend_ is read from fsend after the base has been set up from the listener and before any
// script can put TrickleSend there.
CentreService::CentreService(const struct soap& listener, TestCentre& centre)
    : DORVOLoyaltyPCPoints_USCORESoapBindingService(listener),
      centre_(centre),
      scratch_(soap_new1(SOAP_C_UTFSTRING)),
      plainSend_(fsend)
{
    fserveloop = &FreeAnswered;
}

CentreService::~CentreService()
{
    // Releases whatever FreeAnswered has not, then the context itself, which the base class knows
    // nothing of.
    soap_destroy(scratch_);
    soap_end(scratch_);
    soap_free(scratch_);
}

int CentreService::FreeAnswered(struct soap* soap)
{
    auto service = static_cast<CentreService*>(soap);
    // In both contexts soap_destroy goes before soap_end: it runs the destructors of the managed
    // objects, which may still refer to data that soap_end frees.
    soap_destroy(service->scratch_);
    soap_end(service->scratch_);
    soap_destroy(soap);
    soap_end(soap);
    return SOAP_OK;
}

int CentreService::ServeGet(struct soap* soap)
{
    // Another path returns before the ping is counted and before Deviate, so it does not use up
    // the connection's request limit.
    if (std::string(soap->path) != "/ping.html") return soap_send_empty_response(soap, 404);
    // The cast holds only because the context being served is a CentreService; the handler must
    // not run on the bare listener.
    auto service = static_cast<CentreService*>(soap);
    // Counted ahead of the script, so a ping that is then dropped or delayed still shows in the
    // count.
    service->centre_.CountPing();
    if (int deviation = service->Deviate(service->centre_.PingReply())) return deviation;
    soap->http_content = "text/html; charset=utf-8";
    if (soap_response(soap, SOAP_HTML) || soap_send(soap, "<html><body>OK</body></html>") || soap_end_send(soap))
        return soap_closesock(soap);
    return SOAP_OK;
}

int CentreService::Drop()
{
    // Ends the serve loop after this request. SOAP_STOP then tells the runtime to send neither an
    // answer nor a fault.
    keep_alive = 0;
    ::shutdown(socket, SHUT_RDWR);
    return SOAP_STOP;
}

// Expects a live TLS session and a cut other than None, which Deviate checks; any value but
// ResetMidReply takes the TLS record path.
int CentreService::CutShort(CentreReply::Cut cut)
{
    keep_alive = 0;
    // No close_notify: the client must meet the cut, not a clean end.
    SSL_set_quiet_shutdown(ssl, 1);
    if (cut == CentreReply::Cut::ResetMidReply) {
        const std::string part =
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 4096\r\n\r\n"
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
        // The header promises 4096 bytes and far fewer follow, so the client is still waiting for
        // the body when the reset comes.
        SSL_write(ssl, part.data(), static_cast<int>(part.size()));
        // Closing with a zero linger resets the connection.
        const linger reset{1, 0};
        // Nothing is closed here: the option takes effect when the runtime closes the socket after
        // SOAP_STOP.
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return SOAP_STOP;
    }
    // An application-data record announcing 64 bytes, of which 10 come.
    const unsigned char record[] = {0x17, 0x03, 0x03, 0x00, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ::send(socket, record, sizeof record, MSG_NOSIGNAL);
    ::shutdown(socket, SHUT_RDWR);
    return SOAP_STOP;
}

int CentreService::SendHttpError(const CentreReply& reply)
{
    keep_alive = 0;
    http_content = "text/plain; charset=utf-8";
    // A failed send returns the runtime's error; after a full one SOAP_STOP keeps a SOAP answer
    // from following the text.
    if (soap_response(this, reply.httpStatus) || soap_send(this, reply.httpBody.c_str()) || soap_end_send(this))
        return error;
    return SOAP_STOP;
}

int CentreService::SendFault(const CentreFault& fault)
{
    // This call sets a fault code of its own, so the scripted code has to be written after it.
    // That code is copied because Handle and echo keep the script in a local that is gone when the
    // runtime sends the fault.
    soap_receiver_fault(this, fault.text.c_str(), fault.detail.empty() ? nullptr : fault.detail.c_str());
    *::soap_faultcode(this) = soap_strdup(this, fault.code.c_str());
    return SOAP_FAULT;
}

int CentreService::TrickleSend(struct soap* soap, const char* data, size_t length)
{
    auto service = static_cast<CentreService*>(soap);
    for (size_t i = 0; i < length; ++i) {
        // The wait comes before each byte, so a send of 300 bytes takes about 300 seconds. When
        // the wait is broken off, SOAP_EOF ends the send at once.
        if (!service->centre_.Pause(std::chrono::seconds(1))) return SOAP_EOF;
        // Goes through the saved step, since fsend now points to this function and would call it
        // again without end.
        if (int error = service->plainSend_(soap, data + i, 1)) return error;
    }
    return SOAP_OK;
}

int CentreService::Deviate(const CentreReply& reply)
{
    // Counting starts at 1, so with a limit of 2 the second request clears keep_alive, before its
    // answer is written; a limit of 0 is never met and leaves the connection open.
    if (++requests_ == centre_.requestsPerConnection_) keep_alive = 0;
    // Evaluated left to right: the delay, then the hold, then the drop, so a script with all three
    // waits before it closes. A wait that is broken off also ends in Drop.
    if (!centre_.Pause(reply.delay) || (reply.hold && !centre_.Hold()) || reply.dropConnection) return Drop();
    // Set before the replies below, so an HTTP error or a fault trickles too; CutShort writes past
    // fsend and does not. Clearing keep_alive keeps the slow step from reaching a later request.
    if (reply.trickle) {
        keep_alive = 0;
        fsend = &TrickleSend;
    }
    if (reply.cut != CentreReply::Cut::None) return CutShort(reply.cut);
    if (reply.httpStatus) return SendHttpError(reply);
    if (reply.fault) return SendFault(*reply.fault);
    return SOAP_OK;
}

template <class Answer>
Answer* CentreService::NewAnswer(const CentreReply& reply)
{
    // The answer is made and owned by scratch_, so nobody deletes it by hand; it must outlive this
    // call, as the runtime sends it after the operation returns.
    auto answer = static_cast<Answer*>(
        qc::qor_centre_instantiate(scratch_, static_cast<int>(Answer().soap_type()), nullptr, nullptr, nullptr));
    if (!answer) return nullptr;
    answer->soap_default(scratch_);
    if (!reply.content.empty()) {
        // The wrapper gives sibling elements one root: "<pcId>77</pcId>" is read as
        // "<answer><pcId>77</pcId></answer>".
        std::istringstream in("<answer>" + reply.content + "</answer>");
        scratch_->is = &in;
        const bool read =
            !soap_begin_recv(scratch_) && answer->soap_get(scratch_, "answer", nullptr) && !soap_end_recv(scratch_);
        // The stream is a local of this block, so the pointer is cleared on failure as well as
        // success.
        scratch_->is = nullptr;
        if (!read) return nullptr;
    }
    // Leaves before StatusOf, which would otherwise create the missing status or authRes. Without
    // omitStatus, the script's status replaces one given in the content.
    if (reply.omitStatus) return answer;
    qc::ns1__ResponseStatus* status = StatusOf(scratch_, *answer);
    if (!status) return nullptr;
    SetStatus(scratch_, *status, reply);
    return answer;
}

template <class Request, class Answer>
int CentreService::Handle(const char* operation, Request* request, Answer*& answer)
{
    // Recorded before the script is looked at, so a call that ends in a drop, cut or fault is
    // still seen by the test.
    centre_.Record(operation, action, [request](struct soap* store) { return Keep(store, request); });
    const CentreReply reply = centre_.ReplyFor(operation);
    if (int deviation = Deviate(reply)) return deviation;
    // The answer pointer is left as the caller passed it.
    if (reply.omitAnswer) return SOAP_OK;
    answer = NewAnswer<Answer>(reply);
    if (!answer) return soap_receiver_fault(this, "The scripted content of the answer cannot be read", nullptr);
    return SOAP_OK;
}

// An absent request is recorded and echoed as empty text. The reply has no status, so the script's
// status fields play no part.
int CentreService::echo(char* request, qc::ns1__echoResponse& result)
{
    const std::string text = request ? request : "";
    centre_.Record("echo", action, [&text](struct soap*) { return CentreRequest(text); });
    const CentreReply reply = centre_.ReplyFor("echo");
    if (int deviation = Deviate(reply)) return deviation;
    // Empty content means the request's own text, so a script cannot ask for an empty echo this
    // way. The text is copied because both sources are locals.
    result.response = soap_strdup(this, reply.content.empty() ? text.c_str() : reply.content.c_str());
    return SOAP_OK;
}

int CentreService::activate(qc::ns1__AuthRequestData* request, qc::ns1__activateResponse& result)
{
    return Handle("activate", request, result.response);
}
int CentreService::linkCard(qc::ns1__LinkRequestData* request, qc::ns1__linkCardResponse& result)
{
    return Handle("linkCard", request, result.response);
}
int CentreService::replaceCard(qc::ns1__LinkRequestData* request, qc::ns1__replaceCardResponse& result)
{
    return Handle("replaceCard", request, result.response);
}
int CentreService::getInfo(qc::ns1__TransactionData* transaction, qc::ns1__getInfoResponse& result)
{
    return Handle("getInfo", transaction, result.response);
}
int CentreService::getInfo2(qc::ns1__InfoRequestData* request, qc::ns1__getInfo2Response& result)
{
    return Handle("getInfo2", request, result.response);
}
int CentreService::authPoints(qc::ns1__AuthRequestData* request, qc::ns1__authPointsResponse& result)
{
    return Handle("authPoints", request, result.response);
}
int CentreService::authGift(qc::ns1__AuthRequestData* request, qc::ns1__authGiftResponse& result)
{
    return Handle("authGift", request, result.response);
}
int CentreService::reverse(qc::ns1__TransactionData* transaction, qc::ns1__reverseResponse& result)
{
    // The answer member is named status here, not response; Handle takes its answer type from
    // whichever member it is given.
    return Handle("reverse", transaction, result.status);
}
int CentreService::batchLoad(qc::ns1__BatchRequestData* request, qc::ns1__batchLoadResponse& result)
{
    return Handle("batchLoad", request, result.status);
}
int CentreService::refund(qc::ns1__RefundRequestData* request, qc::ns1__refundResponse& result)
{
    return Handle("refund", request, result.response);
}
int CentreService::getAuthToken(qc::ns1__AuthRequestData* request, qc::ns1__getAuthTokenResponse& result)
{
    return Handle("getAuthToken", request, result.response);
}
int CentreService::directPoints(qc::ns1__DirectRequestData* request, qc::ns1__directPointsResponse& result)
{
    return Handle("directPoints", request, result.response);
}
int CentreService::setCardholder(qc::ns1__CardholderRequestData* request, qc::ns1__setCardholderResponse& result)
{
    return Handle("setCardholder", request, result.response);
}
int CentreService::getInfoDeals(qc::ns1__TransactionData* request, qc::ns1__getInfoDealsResponse& result)
{
    return Handle("getInfoDeals", request, result.response);
}
int CentreService::authDeals(qc::ns1__AuthDealsRequestData* request, qc::ns1__authDealsResponse& result)
{
    return Handle("authDeals", request, result.response);
}
int CentreService::issueDeal(qc::ns1__IssueDealRequestData* request, qc::ns1__issueDealResponse& result)
{
    return Handle("issueDeal", request, result.response);
}

}  // namespace qor_test
