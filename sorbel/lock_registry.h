// CLockRegistry: the row lock ids of the process.
#pragma once

#include <map>
#include <mutex>

namespace sorbel {

// One per process, shared by every provider: a row stamped with an id by one
// connection is seen as locked by all of them while the id lives.
class CLockRegistry
{
public:
    static CLockRegistry& Instance();

    // A new id with one reference; ids increase and are never 0 (after the
    // largest int they start again at 1, skipping ids still alive).
    int Create();
    // One more reference: the count now, or -1 when id is not alive.
    int AddRef(int id);
    // One reference less: the count left (0: id is dead), or -1 when id is
    // not alive.
    int Release(int id);
    // Whether id has a reference (false for 0).
    bool IsLocked(int id) const;

private:
    CLockRegistry() = default;

    mutable std::mutex m_mutex;
    int m_last = 0;
    std::map<int, int> m_references;
};

}  // namespace sorbel
