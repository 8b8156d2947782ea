// COfflineLists: the operations a cash register keeps in the core instead of
// sending them, until it commits or cancels them.
#pragma once

#include <cstddef>
#include <list>
#include <string>

#include "db_client_interface.h"
#include "operation_status.h"

namespace loyalty {

// Three lists, each in the order of insertion: operations kept offline and
// reversals of operations the store does not know (neither stored yet), and
// reversals of stored operations, whose rows the core holds locked until the
// commit or the cancellation. Not guarded: one thread at a time.
//
// A held row would make the core's own waiting selections wait for ever, so
// the core finds queued reversals here first and takes a held row out to use
// it (TakeReversal, TakeHeldNeedReverse) instead of selecting it again.
class COfflineLists
{
public:
    // The sizes of the three lists: a call that fails drops what it added.
    struct CMark
    {
        size_t operations;
        size_t held;
        size_t fresh;
    };

    bool Empty() const;
    CMark Mark() const;
    // Drops the entries added after mark, newest first.
    void DropAfter(const CMark& mark);
    // Drops every entry; held rows are released by their operations' end.
    void Clear();

    // Keeps operation, an offline operation not stored yet.
    void AddOperation(const ulmarsh::SI<IDbOperation>& operation);
    // Keeps the reversal of a stored operation read and locked by the core:
    // its stored status and reversal cause are remembered, then it is marked
    // "NeedReverse" with cause in memory.
    void AddHeldReversal(const ulmarsh::SI<IDbOperation>& operation, const char* cause);
    // Keeps the reversal of an operation the store does not know.
    void AddFreshReversal(const ulmarsh::SI<IDbOperation>& operation);

    // The queued reversal of transaction id, left in place; empty when none.
    ulmarsh::SI<IDbOperation> FindReversal(const char* id) const;
    // Takes the queued reversal of id out of the lists: a held one gets its
    // stored status and cause back and keeps its row lock (held := true); a
    // fresh one is not stored yet (held := false). Empty when none.
    ulmarsh::SI<IDbOperation> TakeReversal(const char* id, bool& held);
    // Takes out, restored, the first held reversal whose row says
    // "NeedReverse"; empty when none.
    ulmarsh::SI<IDbOperation> TakeHeldNeedReverse();

    // Stores everything in one transaction of store: the offline operations
    // as "Delayed", the fresh reversals as "NeedReverse" with cause "User",
    // the held reversals rewritten; every row released. On success the lists
    // are emptied; on failure nothing is stored and the lists stay as they
    // were. The store's result.
    int Commit(IDBClient* store);

    // Gives up the held rows' locks, for a store about to drop its SQL
    // module connection: the entries stay, their rows are free.
    void DropLocks();

private:
    struct CHeld
    {
        ulmarsh::SI<IDbOperation> operation;
        OperationStatus status;
        std::string cause;
    };

    static void Restore(CHeld& held);
    DbOperationList m_operations;
    std::list<CHeld> m_held;
    DbOperationList m_fresh;
};

}  // namespace loyalty
