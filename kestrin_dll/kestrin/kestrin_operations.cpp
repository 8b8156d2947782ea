// CKestrin: the stored operations: AuthPoints and Refund in every mode, and
// the eight operations without mode, each registered before it is sent and
// finished from the client's result.
#include "kestrin.h"

#include <string>

#include "_log_client.h"
#include "auth_deals_request_interface.h"
#include "auth_request_interface.h"
#include "auth_response_interface.h"
#include "cardholder_request_interface.h"
#include "direct_request_interface.h"
#include "issue_deal_request_interface.h"
#include "issue_deal_response_interface.h"
#include "link_request_interface.h"
#include "replace_request_interface.h"
#include "engine_common.h"
#include "common/kill_point.h"
#include "points_payment.h"
#include "query_info_interface.h"
#include "refund_request_interface.h"
#include "refund_response_interface.h"

namespace loyalty {

using namespace engine;
using ulmarsh::Interface;
using ulmarsh::SI;

namespace engine {

// What AuthPoints and Refund differ in.
struct CFlaggedOperation
{
    // The operation name, before "(Payment)" or "(Accounting)".
    const char* name;
    // Writes the trace's title with the flags, the mode's name and the cheque
    // (each title a literal, so that its format is checked).
    void (*enter)(ulmarsh::CFuncTrace& trace, int flags, const char* mode, const char* cheque);
    // Whether stored reversals go first when the request may not wait.
    bool preUpload;
    // Gives the request's payments, from which FlaggedOperation chooses the suffix of the stored
    // type.
    ulmarsh::IObjectCollection* (*payments)(Interface* request);
    // Returns the client's result untouched: Finish has to record a failure in the operation
    // before it is raised.
    int (*send)(IMorvane* client, Interface* request, Interface* response, int flags);
};

}  // namespace engine

namespace {

// The lambdas capture nothing, so they convert to plain function pointers and the table needs no
// state. Each one asks the general Interface for its concrete type again, so this entry must be
// used with IAuthRequest and IAuthResponse objects, as AuthPoints does.
const CFlaggedOperation kAuthPoints = {
    "AuthPoints",
    [](ulmarsh::CFuncTrace& trace, int flags, const char* mode, const char* cheque) {
        trace.Enter("AuthPoints (nFlags = %d %s ,ChequeID = %s) ", flags, mode, cheque);
    },
    true, [](Interface* request) { return SI<IAuthRequest>(request)->GetPayment(); },
    [](IMorvane* client, Interface* request, Interface* response, int flags) {
        return client->AuthPoints_V1(SI<IAuthRequest>(request), SI<IAuthResponse>(response), flags);
    }};

// Same shape as kAuthPoints, but with pre-upload off: a refund does not send stored reversals
// first, whatever its request says about offline work.
const CFlaggedOperation kRefund = {"Refund",
                                   [](ulmarsh::CFuncTrace& trace, int flags, const char* mode, const char* cheque) {
                                       trace.Enter("Refund (nFlags = %d %s ,ChequeID = %s)", flags, mode, cheque);
                                   },
                                   false, [](Interface* request) { return SI<IRefundRequest>(request)->GetPayment(); },
                                   [](IMorvane* client, Interface* request, Interface* response, int flags) {
                                       return client->Refund_V1(SI<IRefundRequest>(request),
                                                                SI<IRefundResponse>(response), flags);
                                   }};

}  // namespace

int CKestrin::AuthPoints(IAuthRequest* request, IAuthResponse* response, int flags, const char* chequeId)
{
    return FlaggedOperation(kAuthPoints, request, response, flags, chequeId);
}

int CKestrin::Refund(IRefundRequest* request, IRefundResponse* response, int flags, const char* chequeId)
{
    return FlaggedOperation(kRefund, request, response, flags, chequeId);
}

// The older entries: the full AuthPoints and Refund without a cheque.
int CKestrin::AuthPoints(IAuthRequest* request, IAuthResponse* response)
{
    // Picks the four-argument overload; flags 0 is the online mode that the older entry had no
    // parameter for.
    return AuthPoints(request, response, 0, "");
}
int CKestrin::AuthPoints_V1(IAuthRequest* request, IAuthResponse* response, int flags)
{
    return AuthPoints(request, response, flags, "");
}
int CKestrin::Refund(IRefundRequest* request, IRefundResponse* response)
{
    return Refund(request, response, 0, "");
}
int CKestrin::Refund_V1(IRefundRequest* request, IRefundResponse* response, int flags)
{
    return Refund(request, response, flags, "");
}

// Common path of AuthPoints and Refund: check, choose the stored type, then either keep the
// operation offline or register, send and finish it. Everything runs inside Frame, so a Fail at
// any step is raised within it.
int CKestrin::FlaggedOperation(const CFlaggedOperation& kind, Interface* request, Interface* response, int flags,
                               const char* chequeId)
{
    // Replaced once here, so that the trace, the cheque check and the operation all receive a
    // usable pointer when the host passes null.
    const char* cheque = chequeId != nullptr ? chequeId : "";
    QOR_SCOPE_TRACE(trace, true);
    kind.enter(trace, flags, ModeName(flags), cheque);
    return Frame(trace, [&] {
        const CIdentifierReset reset = PrepareCall(request, response);
        // Flags and cheque are checked before anything is sent or written, so a refused call
        // leaves neither a row nor a queued entry behind.
        CheckFlags(flags);
        CheckChequeOpen(cheque);
        // The stored type depends on the payments: a refund with a points payment is registered as
        // "Refund(Payment)", one without as "Refund(Accounting)".
        const bool points = HasPointsPayment(kind.payments(request));
        const std::string type = std::string(kind.name) + (points ? "(Payment)" : "(Accounting)");
        // Leaves before the pre-upload and the registration: an offline operation goes to the
        // lists in memory, and reaches the store at a commit, which flags 3 asks for at once.
        if (IsOfflineMode(flags)) return OfflineOperation(type.c_str(), request, response, flags, cheque);
        if (kind.preUpload) {
            SI<IQueryInfo> info(request);
            QOR_LOG_ASSERT(info.Get() != nullptr, "%s", "");
            // A request that may be kept offline skips this, so it is not delayed by older
            // reversals; one that must go online sends them first.
            if (info.Get() != nullptr && !info->IsOfflineAllowed()) PreUploadReverses();
        }
        // The row is written before sending and already says "NeedReverse". If the process ends
        // before Finish, the store still shows an operation whose outcome is unknown and which has
        // to be reversed.
        SI<IDbOperation> operation =
            RegisterOperation(type.c_str(), request, response, flags, OperationStatus::NeedReverse, cheque);
        QOR_KILL_POINT("online.sending");
        const int result = kind.send(m_client.Get(), request, response, flags);
        if (result < 0) QOR_LOG_ERR("статус online-авторизации %d", result);
        return Finish(operation, result, true);
    });
}

// Turns the client's result into the host's: the operation records it, FinishOperation settles the
// row, and the code the operation then holds is returned or raised.
int CKestrin::Finish(IDbOperation* operation, int result, bool reverseAtOnce)
{
    QOR_KILL_POINT("online.answered");
    // Read now: an immediate reversal replaces the client's last error.
    const std::string detail = result < 0 ? ClientDetail(result) : "";
    // Must precede FinishOperation, which is not given the result and can learn it from the
    // operation alone.
    operation->SetExtendedErrorCode(result);
    FinishOperation(operation, reverseAtOnce);
    // Read back after finishing, since this code, not the raw client result, decides whether the
    // call fails. If it is negative although the result was not, the detail text is empty.
    const int code = operation->GetErrorCode();
    if (code < 0) Fail(code, "%s", detail.c_str());
    return code;
}

// The counterpart of FlaggedOperation for calls without flags: no offline branch, no pre-upload
// and no cheque, so the operation is registered with flags 0.
template <class Call>
int CKestrin::PlainOperation(const char* name, bool reversible, Interface* request, Interface* response, Call&& call)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("%s", name);
    return Frame(trace, [&] {
        const CIdentifierReset reset = PrepareCall(request, response);
        // reversible sets both the status left behind by an interruption and what Finish may do. A
        // row left as "Error" counts as needing no reversal: OnlineReversal answers 0 for it
        // without calling the centre.
        SI<IDbOperation> operation = RegisterOperation(
            name, request, response, 0, reversible ? OperationStatus::NeedReverse : OperationStatus::Error, "");
        QOR_KILL_POINT("online.sending");
        // Kept raw, as in FlaggedOperation, so that a negative result still reaches Finish and the
        // row is settled.
        const int result = call();
        QOR_LOG_INF("статус online-авторизации %d", result);
        return Finish(operation, result, reversible);
    });
}

// The operations without mode: name, request and response interfaces, and
// whether one left without answer is reversed at once (registered as
// "NeedReverse") or not (registered as "Error").
#define KESTRIN_PLAIN_OPERATION(Name, Request, Response, reversible)              \
    int CKestrin::Name(Request* request, Response* response)                      \
    {                                                                             \
        return PlainOperation(#Name, reversible, request, response,               \
                              [&] { return m_client->Name(request, response); }); \
    }
// The macro turns the method's name into the trace title and the stored operation type, so
// renaming a method here also changes what is written to the store.
KESTRIN_PLAIN_OPERATION(Activate, IAuthRequest, IAuthResponse, true)
KESTRIN_PLAIN_OPERATION(AuthGift, IAuthRequest, IAuthResponse, true)
KESTRIN_PLAIN_OPERATION(LinkCard, ILinkRequest, IAuthResponse, true)
KESTRIN_PLAIN_OPERATION(ReplaceCard, IReplaceRequest, IAuthResponse, true)
KESTRIN_PLAIN_OPERATION(AuthDeals, IAuthDealsRequest, IAuthResponse, true)
KESTRIN_PLAIN_OPERATION(DirectPoints, IDirectRequest, IAuthResponse, true)
KESTRIN_PLAIN_OPERATION(IssueDeal, IIssueDealRequest, IIssueDealResponse, true)
KESTRIN_PLAIN_OPERATION(SetCardholder, ICardholderRequest, IAuthResponse, false)
#undef KESTRIN_PLAIN_OPERATION

}  // namespace loyalty
