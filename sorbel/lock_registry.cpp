/*
 * Keeps a reference count for each live id in one map under one mutex; an id is alive exactly
 * while it has an entry.
 */
#include "lock_registry.h"

#include <climits>

namespace sorbel {

CLockRegistry& CLockRegistry::Instance()
{
    static CLockRegistry registry;
    return registry;
}

int CLockRegistry::Create()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    do {
        // Tested before adding, since INT_MAX + 1 would overflow; with 1 and 2 still alive, the
        // wrap gives 3.
        m_last = m_last == INT_MAX ? 1 : m_last + 1;
    } while (m_references.count(m_last) != 0);
    m_references[m_last] = 1;
    return m_last;
}

int CLockRegistry::AddRef(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_references.find(id);
    if (it == m_references.end()) return -1;
    return ++it->second;
}

int CLockRegistry::Release(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_references.find(id);
    if (it == m_references.end()) return -1;
    const int left = --it->second;
    // Without this, AddRef could revive a dead id and IsLocked would still report it.
    if (left == 0) m_references.erase(it);
    return left;
}

bool CLockRegistry::IsLocked(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_references.count(id) != 0;
}

}  // namespace sorbel
