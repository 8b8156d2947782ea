// CInlineList<T, N>: a list whose first N entries live in the list itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace ulmarsh {

// A framework object's interface parts and its properties are a handful,
// and objects are made by the dozen per operation: held in the object, they
// cost no allocation of their own. Past N the entries move to a block that
// doubles as it fills. T is copied plainly; the list is neither copied nor
// moved, its entries may point into it.
template <class T, std::size_t N>
class CInlineList
{
public:
    CInlineList() = default;
    CInlineList(const CInlineList&) = delete;
    CInlineList& operator=(const CInlineList&) = delete;

    __attribute__((always_inline)) void push_back(const T& entry)
    {
        if (m_count == m_capacity) Grow();
        m_items[m_count++] = entry;
    }
    // Removes the entry at, the later ones moving up.
    void erase(T* at)
    {
        std::copy(at + 1, end(), at);
        --m_count;
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    T& operator[](std::size_t index) { return m_items[index]; }
    const T& operator[](std::size_t index) const { return m_items[index]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

private:
    // Apart from push_back, which stays a few instructions where it is
    // called.
    __attribute__((noinline)) void Grow()
    {
        std::unique_ptr<T[]> grown(new T[m_capacity * 2]);
        std::copy(begin(), end(), grown.get());
        m_heap = std::move(grown);
        m_items = m_heap.get();
        m_capacity *= 2;
    }

    T m_inline[N];
    std::unique_ptr<T[]> m_heap;
    T* m_items = m_inline;
    std::size_t m_count = 0;
    std::size_t m_capacity = N;
};

}  // namespace ulmarsh
