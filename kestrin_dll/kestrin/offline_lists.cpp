// COfflineLists: the operations a cash register keeps in the core.
#include "offline_lists.h"

#include <cstring>

#include "lock_holder.h"
#include "oper_lock_interface.h"

namespace loyalty {

namespace {

// Exact, case-sensitive comparison; id must not be null.
bool IsOf(IDbOperation* operation, const char* id)
{
    return std::strcmp(operation->GetID(), id) == 0;
}

// Removes from the back, which works because entries are added at the back: with a mark of 2 and a
// size of 5, the last three go. A list already at or below the mark is left alone.
template <class List>
void Truncate(List& list, size_t size)
{
    while (list.size() > size) list.pop_back();
}

}  // namespace

bool COfflineLists::Empty() const
{
    return m_operations.empty() && m_held.empty() && m_fresh.empty();
}

COfflineLists::CMark COfflineLists::Mark() const
{
    // Sizes identify the later entries as long as nothing is taken out of the lists between Mark
    // and DropAfter.
    return CMark{m_operations.size(), m_held.size(), m_fresh.size()};
}

void COfflineLists::DropAfter(const CMark& mark)
{
    Truncate(m_operations, mark.operations);
    Truncate(m_held, mark.held);
    Truncate(m_fresh, mark.fresh);
}

void COfflineLists::Clear()
{
    m_operations.clear();
    m_held.clear();
    m_fresh.clear();
}

void COfflineLists::AddOperation(const ulmarsh::SI<IDbOperation>& operation)
{
    m_operations.push_back(operation);
}

void COfflineLists::AddHeldReversal(const ulmarsh::SI<IDbOperation>& operation, const char* cause)
{
    // The status and cause have to be saved before the next two lines overwrite them; the cause is
    // copied into a string of its own.
    m_held.push_back(CHeld{operation, StatusOf(operation.Get()), operation->GetReverseCause()});
    SetStatus(operation.Get(), OperationStatus::NeedReverse);
    operation->SetReverseCause(cause);
}

void COfflineLists::AddFreshReversal(const ulmarsh::SI<IDbOperation>& operation)
{
    m_fresh.push_back(operation);
}

ulmarsh::SI<IDbOperation> COfflineLists::FindReversal(const char* id) const
{
    // Returns the queued object itself, so changes made through the result show in the list.
    for (const CHeld& held : m_held)
        if (IsOf(held.operation.Get(), id)) return held.operation;
    for (const ulmarsh::SI<IDbOperation>& fresh : m_fresh)
        if (IsOf(fresh.Get(), id)) return fresh;
    return ulmarsh::SI<IDbOperation>();
}

void COfflineLists::Restore(CHeld& held)
{
    SetStatus(held.operation.Get(), held.status);
    held.operation->SetReverseCause(held.cause.c_str());
}

// held is written only when an entry is found, so the caller sets it beforehand, as OnlineReversal
// does.
ulmarsh::SI<IDbOperation> COfflineLists::TakeReversal(const char* id, bool& held)
{
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (!IsOf(it->operation.Get(), id)) continue;
        Restore(*it);
        // Taken before the erase, which destroys the entry and its reference; the row lock lives
        // as long as the operation does.
        ulmarsh::SI<IDbOperation> operation = it->operation;
        m_held.erase(it);
        held = true;
        return operation;
    }
    for (auto it = m_fresh.begin(); it != m_fresh.end(); ++it) {
        if (!IsOf(it->Get(), id)) continue;
        ulmarsh::SI<IDbOperation> operation = *it;
        m_fresh.erase(it);
        held = false;
        return operation;
    }
    return ulmarsh::SI<IDbOperation>();
}

ulmarsh::SI<IDbOperation> COfflineLists::TakeHeldNeedReverse()
{
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        // Tests the remembered status, because in memory every held operation was marked
        // "NeedReverse" when it was queued.
        if (it->status != OperationStatus::NeedReverse) continue;
        Restore(*it);
        ulmarsh::SI<IDbOperation> operation = it->operation;
        m_held.erase(it);
        return operation;
    }
    return ulmarsh::SI<IDbOperation>();
}

int COfflineLists::Commit(IDBClient* store)
{
    // The copies share their operations with the member lists, so statuses set below are what the
    // store sees. Two kept operations, one fresh and three held reversals give three rows to add
    // and three to rewrite.
    DbOperationList added = m_operations;
    added.insert(added.end(), m_fresh.begin(), m_fresh.end());
    DbOperationList rewritten;
    for (const CHeld& held : m_held) rewritten.push_back(held.operation);

    // The final statuses are set in memory for the store to write, and put
    // back when it writes nothing, so that a later commit starts afresh.
    std::list<std::string> freshCauses;
    for (const ulmarsh::SI<IDbOperation>& operation : m_operations)
        SetStatus(operation.Get(), OperationStatus::Delayed);
    for (const ulmarsh::SI<IDbOperation>& fresh : m_fresh) {
        freshCauses.push_back(fresh->GetReverseCause());
        fresh->SetReverseCause("User");
        SetStatus(fresh.Get(), OperationStatus::NeedReverse);
    }
    const int result = store->CommitOperations(added, rewritten);
    if (result >= 0) {
        Clear();
        return result;
    }
    // Fixed values suffice here: OfflineOperation creates its entries as "NeedReverse" and
    // MakeFakeOperation as "Unknown". The fresh causes vary, so they are put back in the order
    // they were saved. Held entries were not changed by this method.
    for (const ulmarsh::SI<IDbOperation>& operation : m_operations)
        SetStatus(operation.Get(), OperationStatus::NeedReverse);
    for (const ulmarsh::SI<IDbOperation>& fresh : m_fresh) {
        SetStatus(fresh.Get(), OperationStatus::Unknown);
        fresh->SetReverseCause(freshCauses.front().c_str());
        freshCauses.pop_front();
    }
    return result;
}

void COfflineLists::DropLocks()
{
    // The other two lists are not stored yet and so have no row to release.
    for (const CHeld& held : m_held) ulmarsh::SI<IOperLock>(held.operation)->SetLockID(CLockHolder());
}

}  // namespace loyalty
