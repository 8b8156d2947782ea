// SI<I>: a smart interface pointer that queries by I's identifier.
#pragma once

#include "exception.h"
#include "factory_interface.h"
#include "interface.h"
#include "object_interface.h"

namespace ulmarsh {

// Owns one reference on what it holds. Every call through an empty pointer
// throws CException -401. One thread uses one SI at a time.
template <class I>
class SI
{
public:
    SI() : m_p(nullptr) {}

    // Holds p's I part (queried, one reference added), or nothing. With
    // takeOver the caller's reference on p is released afterwards.
    SI(Interface* p, bool takeOver = false) : m_p(Query(p))
    {
        if (takeOver && p != nullptr) p->Release();
    }

    template <class U>
    SI(const SI<U>& other) : m_p(Query(other.Get()))
    {
    }

    SI(const SI& other) : m_p(other.m_p)
    {
        if (m_p != nullptr) m_p->AddRef();
    }

    SI(SI&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }

    ~SI()
    {
        if (m_p != nullptr) m_p->Release();
    }

    // The new reference is taken before the old one is dropped: the new
    // pointer may well be reachable only through the old object.
    SI& operator=(const SI& other)
    {
        if (other.m_p != m_p) {
            I* old = m_p;
            if (other.m_p != nullptr) other.m_p->AddRef();
            m_p = other.m_p;
            if (old != nullptr) old->Release();
        }
        return *this;
    }

    SI& operator=(SI&& other) noexcept
    {
        if (this != &other) {
            I* old = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (old != nullptr) old->Release();
        }
        return *this;
    }

    // Stores q, which comes with its own reference, and releases the old one.
    void Attach(I* q)
    {
        I* old = m_p;
        m_p = q;
        if (old != nullptr) old->Release();
    }

    // Empties this pointer without releasing; the caller takes over the
    // reference on what it held (NULL when empty).
    I* Detach()
    {
        I* held = m_p;
        m_p = nullptr;
        return held;
    }

    // Releases the held pointer and empties this one; the count that Release
    // returned, or 0 when empty.
    int Release()
    {
        I* old = m_p;
        m_p = nullptr;
        return old != nullptr ? old->Release() : 0;
    }

    // Creates the configured object name under parent through the parent's
    // factory and holds its I part. Whether an object was created; throws
    // -401 when parent is NULL or has no factory.
    bool Create(const char* name, IObject* parent)
    {
        Release();
        if (parent == nullptr) ThrowNullInterface();
        IFactory* factory = parent->GetFactory();
        if (factory == nullptr) ThrowNullInterface();
        // The factory answers with the requested part itself.
        m_p = static_cast<I*>(factory->CreateObject(name, I::IID, parent));
        return m_p != nullptr;
    }

    I* operator->() const
    {
        if (m_p == nullptr) ThrowNullInterface();
        return m_p;
    }

    I* Get() const { return m_p; }
    operator I*() const { return m_p; }

private:
    // The query answers with the I part itself, so the downcast is exact.
    static I* Query(Interface* p) { return p != nullptr ? static_cast<I*>(p->QueryInterface(I::IID)) : nullptr; }

    I* m_p;
};

}  // namespace ulmarsh
