// CKestrin: the steps every loyalty operation of the engine shares: the
// checks, the preparation of a call, the stored reversals sent before a
// request that may not wait, registration, completion and the cheque script.
#include "kestrin.h"

#include <cstdio>

#include "_log_client.h"
#include "auth_response_interface.h"
#include "date_time.h"
#include "engine_common.h"
#include "common/kill_point.h"
#include "query_info_interface.h"
#include "reverse_response_interface.h"
#include "stored_reversal.h"
#include "string_interface.h"

namespace loyalty {

using namespace engine;

namespace {

// No answer known and none worth waiting for: a connect time-out, a wrong
// connection address, or a centre the real-time client knows to be offline.
bool IsUnreachable(int code)
{
    // FinishOperation uses this to skip its immediate reversal, which would have to travel over
    // the same link that has just failed.
    return code == kErrConnectTimeout || code == kErrConnectionString || code == kErrNoLink;
}

}  // namespace

void CKestrin::CheckInitialised()
{
    if (!m_initialised) Fail(kErrNotInitialised, nullptr);
}

void CKestrin::CheckFlags(int flags)
{
    if (flags < 0 || flags > 3) Fail(kErrArgument, "Недопустимое значнение параметра nFlags = %d", flags);
}

void CKestrin::CheckChequeOpen(const char* chequeId)
{
    // Starts as closed, so a store call that leaves the flag untouched makes the cheque refused
    // instead of accepted.
    bool closed = true;
    Store(m_store->IsChequeClosed(chequeId, closed));
    if (closed) Fail(kErrClosedCheque, "чек номер %s закрыт", chequeId);
}

void CKestrin::CheckOperationChequeOpen(const char* id)
{
    bool closed = true;
    Store(m_store->IsOperationChequeClosed(id, closed));
    if (closed) Fail(kErrClosedCheque, "чек транзакции: %s - закрыт", id);
}

int CKestrin::Store(int result)
{
    // The store's own code is used only to look up the detail; callers see kErrDatabase whatever
    // it was. The detail goes in as an argument of "%s", so a percent sign in it is not read as a
    // format.
    if (result < 0) Fail(kErrDatabase, "%s", StoreDetail(result));
    return result;
}

int CKestrin::ClientResult(int result)
{
    // Unlike Store, this passes the client's code on unchanged, so the caller of the core can tell
    // one client failure from another.
    if (result < 0) Fail(result, "%s", ClientDetail(result));
    return result;
}

// The caller must hold the returned object until its call is over: a discarded result would reset
// the request's identifier at once, before anything is sent.
CIdentifierReset CKestrin::PrepareCall(ulmarsh::Interface* request, ulmarsh::Interface* response)
{
    CheckInitialised();
    ulmarsh::SI<IAuthResponse> answer(response);
    if (request == nullptr || answer.Get() == nullptr) Fail(kErrArgument, "%s", kNullArgument);
    // Cleared as soon as the response is known to be usable, so a failure further down cannot
    // leave the answer of an earlier call in it.
    answer->Clear();
    ulmarsh::SI<ITransaction> transaction(request);
    if (transaction.Get() == nullptr) Fail(kErrArgument, "%s", kNoTransaction);
    ulmarsh::SI<ITransactionLinker> linker(answer);
    if (linker.Get() == nullptr) Fail(kErrArgument, "Интерфейс ITransactionLinker не поддеживается ");
    ulmarsh::SI<ITransaction> copy;
    // The response gets a copy because the request forgets its identifier when the call ends;
    // linked to the request itself, the response would lose it too.
    copy.Attach(transaction->CreateCopy());
    linker->SetTransaction(copy.Get());
    // Armed last: when one of the checks above throws, the request keeps its identifier and
    // date-time.
    return CIdentifierReset(request);
}

bool CKestrin::IsOfflineAllowed(ulmarsh::Interface* request)
{
    ulmarsh::SI<IQueryInfo> info(request);
    QOR_LOG_ASSERT(info.Get() != nullptr, "%s", "");
    return info.Get() != nullptr && info->IsOfflineAllowed();
}

void CKestrin::PreUploadReverses()
{
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Превыгрузка накопленных операций Revers");
    for (;;) {
        // A row the core holds for an offline reversal is sent now, as if
        // selected: selecting it would wait for the core's own lock.
        ulmarsh::SI<IDbOperation> operation = m_offline.TakeHeldNeedReverse();
        if (operation.Get() == nullptr) {
            DbOperationList selected;
            // One row is taken per pass, so each reversal is sent and written back before the next
            // is picked; the loop ends when no held row and no stored row is left.
            const int count =
                Store(m_store->SelectByStatus(StatusName(OperationStatus::NeedReverse), selected, 1, 1, true));
            if (count == 0) {
                QOR_LOG_INF("Все отмены отправлены");
                return;
            }
            QOR_LOG_ASSERT(count == 1, "Число выбранных отмен != 1");
            operation = selected.front();
        }
        const int result = SendStoredReversal(m_client.Get(), operation.Get());
        // Written back before the result is judged, so the outcome of the attempt is stored and
        // the row released even when the next line throws.
        Store(m_store->UpdateOperation(operation, 0));
        // A final result, even a negative one, settles this reversal and the loop goes on. Any
        // other negative result stops the upload, and with it the operation that asked for it.
        if (!IsFinalResult(result)) ClientResult(result);
    }
}

ulmarsh::SI<IDbOperation> CKestrin::MakeDbOperation(const char* type, ulmarsh::Interface* request,
                                                    ulmarsh::Interface* response, int flags, OperationStatus status,
                                                    const char* chequeId)
{
    ulmarsh::SI<IDbOperation> operation;
    // Attach takes over the one reference CreateChild hands out, without adding another.
    operation.Attach(CreateChild<IDbOperation>("DbOperation"));
    if (operation.Get() == nullptr) Fail(kErrUnknown, "Ошибка при создании объекта DbOperation");
    operation->SetOperType(type);
    operation->SetRequest(ulmarsh::SI<ITransaction>(request));
    operation->SetResponse(response);
    operation->SetForceFlag(flags);
    SetStatus(operation, status);
    operation->SetChequeID(chequeId);
    if (status == OperationStatus::NeedReverse) operation->SetReverseCause("Qor");
    return operation;
}

ulmarsh::SI<IDbOperation> CKestrin::RegisterOperation(const char* type, ulmarsh::Interface* request,
                                                      ulmarsh::Interface* response, int flags, OperationStatus status,
                                                      const char* chequeId)
{
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Регистрация операции в базе");
    ulmarsh::SI<IDbOperation> operation = MakeDbOperation(type, request, response, flags, status, chequeId);
    // The 1 keeps the row locked while the request is under way; FinishOperation releases it by
    // updating with 0.
    Store(m_store->AddOperation(operation, 1));
    QOR_KILL_POINT("online.registered");
    return operation;
}

void CKestrin::FinishOperation(IDbOperation* operation, bool reverseAtOnce)
{
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Завершение операции");
    // Flag 2 forces online handling, so it rules out later batch handling even when the request
    // allows it. With code 0 and an allowing request, flags 0 gives Authorized and flags 2 gives
    // Complete.
    const bool batchAcc = IsOfflineAllowed(operation->GetRequest()) && operation->GetForceFlag() != 2;
    QOR_LOG_DBG("bBatchAcc = %d", batchAcc ? 1 : 0);
    const int authError = operation->GetExtendedErrorCode();
    QOR_LOG_DBG("authError = %d", authError);
    OperationStatus status = OperationStatus::Error;
    if (authError == 0) {
        status = batchAcc ? OperationStatus::Authorized : OperationStatus::Complete;
    } else {
        const bool refused = IsFinalResult(authError);
        QOR_LOG_DBG("bExplicitError = %d", refused ? 1 : 0);
        if (refused) {
            status = OperationStatus::Error;
        } else if (batchAcc) {
            // The outcome is open but may be settled later, so nothing is reversed here.
            status = OperationStatus::Delayed;
        } else if (reverseAtOnce && !IsUnreachable(authError)) {
            // The centre may have carried out an operation whose answer was lost, so it is undone
            // now. If the reversal returns 0 the operation stays Error. A refusal by the centre
            // also leaves Error, with the reversal's code recorded; any other failure gives
            // NeedReverse, which PreUploadReverses picks up later.
            const int reversed = m_client->Reverse(operation->GetRequest(), 0);
            if (reversed != 0) {
                operation->SetReverseCause("Qor");
                operation->SetReverseDateTime(LocalDateTime14Now().c_str());
                operation->SetReverseErrorCode(reversed);
                if (!IsCentreRefusal(reversed)) status = OperationStatus::NeedReverse;
            }
        }
    }
    SetStatus(operation, status);
    // A delayed operation reports kKeptForLater in place of the failure that delayed it;
    // ExtendedErrorCode is not changed here.
    operation->SetErrorCode(status == OperationStatus::Delayed ? kKeptForLater : authError);
    // Tested on the code just set, not on authError, so a delayed operation is judged by
    // kKeptForLater. The script runs before the update so that the cheque text is in the response
    // when the row is written.
    if (operation->GetErrorCode() >= 0) RunOperationChequeScript(operation);
    Store(m_store->UpdateOperation(operation, 0));
    QOR_KILL_POINT("online.written");
}

void CKestrin::RunOperationChequeScript(IDbOperation* operation)
{
    const std::string type = operation->GetOperType();
    // Anything from the first bracket on is dropped: "AuthPoints(x)" gives "AuthPointsCheque".
    // Without a bracket find returns npos and substr keeps the whole type.
    const std::string script = type.substr(0, type.find('(')) + "Cheque";
    BuildChequeMessage(script.c_str(), operation->GetRequest(), operation->GetResponse(),
                       operation->GetErrorCode() == 0);
}

void CKestrin::BuildChequeMessage(const char* script, ulmarsh::Interface* request, ulmarsh::Interface* response,
                                  bool success)
{
    if (m_chequeBuilder.Get() == nullptr) return;
    ulmarsh::SI<ulmarsh::IString> text;
    text.Attach(CreateChild<ulmarsh::IString>("String"));
    if (text.Get() == nullptr) return;
    // When the builder reports no text, the response's ChequeMessage is left as it was, not
    // emptied.
    if (!m_chequeBuilder->BuildCheque(script, request, response, success, text)) return;
    ulmarsh::SI<IAuthResponse> answer(response);
    if (answer.Get() != nullptr) answer->SetChequeMessage(text->GetString());
    // Asked for separately from IAuthResponse, so a response that answers both interfaces gets the
    // text through each.
    ulmarsh::SI<IReverseResponse> reversal(response);
    if (reversal.Get() != nullptr) reversal->SetChequeMessage(text->GetString());
}

}  // namespace loyalty
