// CKestrin: reversals of earlier operations, sent at once or queued in the
// offline lists, one transaction at a time or every stored operation that
// matches a condition.
#include "kestrin.h"

#include <exception>
#include <string>

#include "_log_client.h"
#include "auth_response_interface.h"
#include "engine_common.h"
#include "common/kill_point.h"
#include "object_collection_interface.h"
#include "reverse_response_interface.h"

namespace loyalty {

using namespace engine;
using ulmarsh::SI;

namespace {

const char kNotFound[] = "операция в базе не найдена - будет сформирована фиктивная операция";

// Results of a reversal that say the centre has nothing left to reverse: done
// now, the transaction is unknown there, or it was reversed before.
bool IsReversed(int code)
{
    return code == kOk || code == kErrTransactionNotFound || code == kErrAlreadyCancelled;
}

// Connection failures after which a forced online reversal gives the row its
// status back: connect time-out, wrong address, service temporarily
// unavailable, centre known offline.
bool IsConnectionFailure(int code)
{
    return code == kErrConnectTimeout || code == kErrConnectionString || code == kErrServiceUnavailable ||
           code == kErrNoLink;
}

}  // namespace

int CKestrin::Reverse(ulmarsh::Interface* transaction, int flags)
{
    SI<IDbOperation> operation;
    return Reversal(transaction, operation, flags);
}

int CKestrin::Reverse_1_9(ulmarsh::Interface* transaction, int flags)
{
    SI<IDbOperation> operation;
    return Reversal(transaction, operation, flags);
}

int CKestrin::ReverseCheque(ITransaction* transaction, IReverseResponse* response, int flags)
{
    SI<IDbOperation> operation;
    const int result = Reversal(transaction, operation, flags);
    if (result < 0) return result;
    try {
        BuildChequeMessage("ReverseCheque", operation.Get(), response, result == 0);
    } catch (const std::exception& e) {
        // The reversal stands; only its cheque text is missing.
        QOR_LOG_ERR("Ошибка : %s", e.what());
    }
    return result;
}

int CKestrin::Reversal(ulmarsh::Interface* transaction, SI<IDbOperation>& operation, int flags)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("Reverse (nFlags = %d %s)", flags, ModeName(flags));
    return Frame(trace, [&] {
        CheckInitialised();
        if (transaction == nullptr) Fail(kErrArgument, "%s", kNullArgument);
        CheckFlags(flags);
        const SI<ITransaction> data(transaction);
        if (data.Get() == nullptr) Fail(kErrArgument, "%s", kNoTransaction);
        if (!IsOfflineMode(flags)) return ClientResult(OnlineReversal(data, operation, flags));
        const COfflineLists::CMark mark = m_offline.Mark();
        OfflineReversal(data, operation, "User");
        return CommitAtOnce(flags, mark, kKeptForLater);
    });
}

int CKestrin::OnlineReversal(ITransaction* transaction, SI<IDbOperation>& operation, int flags)
{
    const std::string id = transaction->GetID();
    CheckOperationChequeOpen(id.c_str());
    // A reversal queued offline is taken over and sent now: its row is held
    // by the core, which would wait for ever to select it.
    bool stored = false;
    operation = m_offline.TakeReversal(id.c_str(), stored);
    if (operation.Get() == nullptr) {
        stored = Store(m_store->SelectByID(id.c_str(), operation, 1, true)) > 0;
        if (!stored) {
            QOR_LOG_INF("%s", kNotFound);
            operation = MakeFakeOperation(transaction);
        }
    }
    if (!stored) Store(m_store->AddOperation(operation, 1));
    const OperationStatus previous = StatusOf(operation);
    if (previous == OperationStatus::Error || previous == OperationStatus::Cancelled) {
        QOR_LOG_INF("Операция не нуждается в отмене - т.к уже была отменена, либо завершилась с ошибкой");
        Store(m_store->UpdateOperation(operation, 0));
        return 0;
    }
    SetStatus(operation, OperationStatus::NeedReverse);
    operation->SetReverseCause("User");
    // From here the row says "NeedReverse" and stays locked while it is sent.
    Store(m_store->UpdateOperation(operation, 1));
    QOR_KILL_POINT("reversal.registered");
    return SendReversal(transaction, operation, previous, flags);
}

int CKestrin::SendReversal(ITransaction* transaction, IDbOperation* operation, OperationStatus previous, int flags)
{
    try {
        const int result = m_client->Reverse(transaction, 0);
        QOR_KILL_POINT("reversal.answered");
        operation->SetReverseDateTime(LocalDateTime14Now().c_str());
        operation->SetReverseErrorCode(result);
        int answer = kKeptForLater;
        if (IsReversed(result)) {
            SetStatus(operation, OperationStatus::Cancelled);
            answer = 0;
        } else if (result == kErrInvalidRequest) {
            SetStatus(operation, OperationStatus::Error);
            operation->SetErrorCode(kErrInvalidRequest);
            operation->SetExtendedErrorCode(kErrInvalidRequest);
            answer = kErrInvalidRequest;
        } else if (flags == 2 && IsConnectionFailure(result)) {
            SetStatus(operation, previous);
            answer = result;
        } else if (flags == 2) {
            const char* text = m_client->GetErrorText(result);
            QOR_LOG_WAR("Ошибка: %s [%s]", text != nullptr ? text : "", ClientDetail(result));
            answer = 0;
        }
        Store(m_store->UpdateOperation(operation, 0));
        QOR_KILL_POINT("reversal.written");
        return answer;
    } catch (const std::exception& e) {
        QOR_LOG_WAR("Ошибка : %s", e.what());
        return flags != 2 ? kKeptForLater : 0;
    }
}

void CKestrin::OfflineReversal(ITransaction* transaction, SI<IDbOperation>& operation, const char* cause)
{
    ClientResult(m_client->ValidateRequest(transaction, true));
    const std::string id = transaction->GetID();
    CheckOperationChequeOpen(id.c_str());
    // Queued once only: a second entry would wait for ever for the row the
    // first one holds, and would reverse the transaction twice.
    operation = m_offline.FindReversal(id.c_str());
    if (operation.Get() != nullptr) {
        QOR_LOG_INF("Отмена транзакции %s уже есть в списке offline операций", id.c_str());
        return;
    }
    if (Store(m_store->SelectByID(id.c_str(), operation, 1, true)) > 0) {
        m_offline.AddHeldReversal(operation, cause);
    } else {
        QOR_LOG_INF("%s", kNotFound);
        operation = MakeFakeOperation(transaction);
        m_offline.AddFreshReversal(operation);
    }
    QOR_LOG_INF("Отмена транзакции %s добавлена в список offline операций [%s]", id.c_str(), cause);
}

SI<IDbOperation> CKestrin::MakeFakeOperation(ITransaction* transaction)
{
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("MakeFakeOperation ");
    SI<IAuthResponse> response;
    response.Attach(CreateAuthResponse());
    return MakeDbOperation("Unknown", transaction, response, 0, OperationStatus::Unknown, "");
}

int CKestrin::ConditionalReverse(const char* condition)
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("ConditionalReverse %s", condition != nullptr ? condition : "");
    const COfflineLists::CMark mark = m_offline.Mark();
    const int result = Frame(trace, [&] {
        CheckInitialised();
        SI<ulmarsh::IObjectCollection> found;
        found.Attach(CreateCollection());
        const int selected = SelectOperations(condition, found);
        if (selected != 0) return selected;
        if (found->GetCount() == 0) {
            QOR_LOG_INF("Нет операций соответствующих условию - отменять нечего");
            return 0;
        }
        for (int i = 0; i < found->GetCount(); ++i) {
            const SI<IDbOperation> match(found->GetAt(i));
            if (match.Get() == nullptr) {
                QOR_LOG_WAR("Неверный объект операции");
                continue;
            }
            SI<IDbOperation> operation;
            OfflineReversal(match->GetRequest(), operation, "UserCondition");
        }
        return CommitOfflineOperations();
    });
    // What the host kept before this call stays kept.
    if (result < 0) m_offline.DropAfter(mark);
    return result;
}

}  // namespace loyalty
