// CKestrin: what asks the centre without being stored (card and deals
// information, the authentication token), the cheques and selections of the
// store, and the upload pass the host starts.
#include "kestrin.h"

#include "_log_client.h"
#include "common/text_or_empty.h"
#include "auth_request_interface.h"
#include "engine_common.h"
#include "info_deals_response_interface.h"
#include "info_request_interface.h"
#include "common/kill_point.h"
#include "object_collection_interface.h"
#include "token_response_interface.h"

namespace loyalty {

using namespace engine;
using ulmarsh::Interface;
using ulmarsh::SI;

namespace {

// request, filled with the client identifier and its type when it is a
// transaction.
template <class Request>
SI<Request> WithClient(Request* request, const char* clientId, int clientIdType)
{
    SI<Request> held;
    held.Attach(request);
    const SI<ITransaction> transaction(request);
    if (transaction.Get() != nullptr) {
        transaction->SetClientID(clientId);
        transaction->SetClientIDType(clientIdType);
    }
    return held;
}

}  // namespace

// The forms with a client identifier go through the core interface, so that
// the request form's checks and trace apply.
int CKestrin::GetInfo(const char* clientId, int clientIdType, IAuthResponse* response)
{
    // The named pointer keeps the new request alive until the inner call has returned. From there
    // the call runs as the request form does, through InformationRequest with stored reversals
    // sent first.
    const SI<IInfoRequest> request = WithClient(CreateInfoRequest(), clientId, clientIdType);
    return static_cast<IKestrin*>(this)->GetInfo(request.Get(), response);
}

int CKestrin::GetInfoDeals(const char* clientId, int clientIdType, IInfoDealsResponse* response)
{
    // Deals need no information request: a plain transaction carries the client identifier, and
    // WithClient fills it because it offers ITransaction.
    const SI<ITransaction> request = WithClient(CreateTransaction(), clientId, clientIdType);
    return static_cast<IKestrin*>(this)->GetInfoDeals(request.Get(), response);
}

// Common path of the three information calls. Nothing is registered in the store, so a failed or
// interrupted call leaves no row to finish or reverse; the answer goes to the host and into the
// cheque message.
template <class Call>
int CKestrin::InformationRequest(const char* name, bool preUpload, const char* script, Interface* request,
                                 Interface* response, Call&& call)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("%s", name);
    return Frame(trace, [&] {
        // Must stay a named local: a temporary would end on this line, while this one lasts until
        // the cheque message is built and the lambda returns.
        const CIdentifierReset reset = PrepareCall(request, response);
        if (preUpload) PreUploadReverses();
        const int result = ClientResult(call());
        // Success for the script means exactly 0. A positive result, say 1, builds the cheque
        // message as not successful and is still returned to the host as 1.
        BuildChequeMessage(script, request, response, result == 0);
        return result;
    });
}

int CKestrin::GetInfo(Interface* request, IAuthResponse* response)
{
    // The lambda reads m_client when it is called, which is after PrepareCall has accepted the
    // request and response, not when this line builds it.
    return InformationRequest("GetInfo", true, "GetInfoCheque", request, response,
                              [&] { return m_client->GetInfo(request, response); });
}

int CKestrin::GetInfo_V1(IInfoRequest* request, IAuthResponse* response)
{
    return InformationRequest("GetInfo_V1", true, "GetInfoCheque", request, response,
                              [&] { return m_client->GetInfo_V1(request, response); });
}

int CKestrin::GetInfoDeals(Interface* request, IInfoDealsResponse* response)
{
    // Passing false leaves stored reversals where they are, unlike the two GetInfo forms.
    return InformationRequest("GetInfoDeals", false, "GetInfoDealsCheque", request, response,
                              [&] { return m_client->GetInfoDeals(request, response); });
}

int CKestrin::GetAuthToken(IAuthRequest* request, ITokenResponse* response)
{
    // Does its own checks instead of calling PrepareCall, and neither sends stored reversals nor
    // builds a cheque message. The null check comes before the identifier reset, which is given
    // the request alone.
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("GetAuthToken");
    return Frame(trace, [&] {
        CheckInitialised();
        if (request == nullptr || response == nullptr) Fail(kErrArgument, "%s", kNullArgument);
        const CIdentifierReset reset(request);
        return ClientResult(m_client->GetAuthToken(request, response));
    });
}

int CKestrin::CloseCheque(const char* chequeId)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("CloseCheque ChequeID = %s", TextOrEmpty(chequeId));
    return Frame(trace, [&] {
        CheckInitialised();
        QOR_KILL_POINT("cheque.closing");
        Store(m_store->CloseCheque(chequeId));
        QOR_KILL_POINT("cheque.closed");
        return 0;
    });
}

// Success is exactly 0, not the number of records: ConditionalReverse takes any other value as a
// reason to stop, and reads the count from the collection itself.
int CKestrin::SelectOperations(const char* condition, ulmarsh::IObjectCollection* out)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("SelectOperations condition: %s", TextOrEmpty(condition));
    return Frame(trace, [&] {
        CheckInitialised();
        if (out == nullptr) Fail(kErrArgument, "%s", kNullArgument);
        // The store checks the host's condition; it is passed on unchanged.
        Store(m_store->SelectByCondition(condition, out));
        QOR_LOG_INF("Выбрано %d записей", out->GetCount());
        return 0;
    });
}

int CKestrin::Flush()
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("Flush");
    return Frame(trace, [&] {
        CheckInitialised();
        // Returned as a plain result after its own log line, not raised through Fail like the
        // errors below.
        if (m_batchLoader.Get() == nullptr) {
            LogNoBatchLoader();
            return kErrNoBatchLoader;
        }
        QOR_LOG_INF("Лимит времени %d сек", m_kept.FlushTimeout);
        ConnectionSettings settings;
        BuildConnectionSettings(&settings);
        const char stop = 0;
        // stop is a constant 0, so the host cannot interrupt the pass through it. A negative
        // result becomes a failure with the loader's own text; otherwise 1 is reported to the host
        // as 2, and 0 or anything above 1 as 0.
        const int result = m_batchLoader->ProcessDelayedOperations(&settings, &stop);
        if (result < 0) Fail(result, "%s", TextOrEmpty(m_batchLoader->GetLastErrorText(result)));
        // The pass ended at its time limit with work left, or sent part.
        return result == 1 ? 2 : 0;
    });
}

}  // namespace loyalty
