// CKestrin: operations kept offline in the core until the cash register
// commits them to the store or cancels them.
#include "kestrin.h"

#include "_log_client.h"
#include "clonable_interface.h"
#include "engine_common.h"
#include "common/kill_point.h"
#include "query_info_interface.h"

namespace loyalty {

using namespace engine;
using ulmarsh::SI;

int CKestrin::OfflineOperation(const char* type, ulmarsh::Interface* request, ulmarsh::Interface* response, int flags,
                               const char* chequeId)
{
    const COfflineLists::CMark mark = m_offline.Mark();
    if (!IsOfflineAllowed(request)) {
        QOR_LOG_ERR("Данная операция не может быть выполнена в offline");
        Fail(kErrInvalidRequest, "%s", ClientDetail(kErrInvalidRequest));
    }
    // Validation also gives the request its identifier and date-time.
    ClientResult(m_client->ValidateRequest(request, true));
    SI<IDbOperation> operation =
        MakeDbOperation(type, request, response, flags, OperationStatus::NeedReverse, chequeId);
    operation->SetErrorCode(kKeptForLater);
    RunOperationChequeScript(operation);
    // The kept copy is the list's own: the host reuses its request and response.
    const SI<IDbOperation> copy(SI<ulmarsh::IClonable>(operation)->Clone());
    if (copy.Get() == nullptr) Fail(kErrUnknown, "Ошибка при создании объекта DbOperation");
    m_offline.AddOperation(copy);
    QOR_LOG_INF("Транзакция %s добавлена в список offline операций", operation->GetID());
    return CommitAtOnce(flags, mark, kKeptForLater);
}

int CKestrin::CommitAtOnce(int flags, const COfflineLists::CMark& mark, int result)
{
    if (flags != 3) return result;
    const int committed = CommitOfflineOperations();
    if (committed >= 0) return result;
    // Left in the list, the entry would be committed again by the host's
    // retry of this call.
    m_offline.DropAfter(mark);
    return committed;
}

int CKestrin::CommitOfflineOperations()
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("CommitOfflineOperations");
    if (m_initialised && m_offline.Empty()) {
        // Nothing to do is no call of the host's to report: the last error stays.
        QOR_LOG_INF("Offline операции отсутствуют");
        return 0;
    }
    return Frame(trace, [&] {
        CheckInitialised();
        QOR_KILL_POINT("offline.committing");
        Store(m_offline.Commit(m_store));
        QOR_KILL_POINT("offline.committed");
        QOR_LOG_INF("Список offline операций успешно зафиксирован");
        return 0;
    });
}

int CKestrin::CancelOfflineOperations()
{
    QOR_SCOPE_TRACE(trace, true);
    trace.Enter("CancelOfflineOperations");
    return Frame(trace, [&] {
        CheckInitialised();
        QOR_KILL_POINT("offline.cancelling");
        m_offline.Clear();
        QOR_KILL_POINT("offline.cancelled");
        QOR_LOG_INF("Список offline операций отменен");
        return 0;
    });
}

}  // namespace loyalty
