// CObject: the framework object with its reference count and error state.
#pragma once

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <vector>
#include <string>

#include "common/linux/Mutex.h"
#include "common/linux/PerThreadText.h"
#include "common/linux/ScopedLock.h"
#include "error_entry.h"
#include "exception.h"
#include "interface_impl.h"
#include "object_interface.h"
#include "object_mgr_interface.h"
#include "push_error_interface.h"
#include "smart_interface.h"
#include "sys_object_interface.h"
#include "text_format.h"

namespace ulmarsh {

// The base of every framework object. Its three parts answer
// "ulmarsh::IObject_V6", "ulmarsh::IPushError" and "ulmarsh::Interface"; all
// parts of an object share one reference count and one interface map (the
// node's). Concrete classes are instantiated as CObjectWrapper<T>, which gives
// QueryInterface, AddRef and Release to every further part. Inside a derived
// class call them as CObject::AddRef() and so on: the further parts make the
// plain names ambiguous there.
class CObject : public CInterfaceImpl<IObject>, public CInterfaceImpl<IPushError>, public CInterfaceImpl<Interface>
{
public:
    // Throws -401 when node is no configuration node, or when the object has a
    // factory and an identifier but the factory has no object manager.
    explicit CObject(ISysObject* node)
        : CInterfaceImpl<IObject>(node),
          CInterfaceImpl<IPushError>(node),
          CInterfaceImpl<Interface>(node),
          m_count(0),
          m_node(node),
          m_lastCode(0)
    {
        m_node->AddRef();
        try {
            if (IsManaged()) SI<IObjectMgr>(m_node->GetFactory())->RegisterObject(static_cast<IObject*>(this));
        } catch (...) {
            m_node->Release();
            throw;
        }
    }
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    ~CObject() override
    {
        try {
            if (IsManaged()) SI<IObjectMgr>(m_node->GetFactory())->UnregisterObject(static_cast<IObject*>(this));
        } catch (...) {
            // A factory that lost its object manager cannot be told; the
            // object goes all the same.
        }
        m_node->Release();
    }

    // Interface

    // A contained object's answer (QueryAggregated) first, then the node's
    // map of registered parts; the node itself for "ulmarsh::ISysObject_V7".
    // A NULL identifier gives NULL before any class sees it.
    Interface* QueryInterface(const char* id) override
    {
        if (id == nullptr) return nullptr;
        if (Interface* aggregated = QueryAggregated(id)) return aggregated;
        return m_node->QueryInterface(id);
    }

    // At zero the count is frozen at kTearingDown, so references taken and
    // dropped by OnDestroy cannot delete the object a second time; OnDestroy
    // runs, then the object is deleted. The count is atomic: objects are
    // passed around by the hundred per operation, a lock each time costs.
    int Release() override
    {
        int count = m_count.load(std::memory_order_acquire);
        int next;
        do {
            if (count == kTearingDown) return count;
            next = count - 1;
        } while (!m_count.compare_exchange_weak(count, next != 0 ? next : kTearingDown, std::memory_order_acq_rel,
                                                std::memory_order_acquire));
        if (next != 0) return next;
        OnDestroy();
        delete this;
        return 0;
    }

    // While the object is torn down the count stays frozen (counting on from
    // 0x7FFFFFFF would overflow).
    int AddRef() override
    {
        int count = m_count.load(std::memory_order_acquire);
        do {
            if (count == kTearingDown) return count;
        } while (
            !m_count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_acquire));
        return count + 1;
    }

    const char* GetErrorText(int /*code*/) override { return nullptr; }

    // The text is the calling thread's own copy: another thread's SetError
    // cannot change or free it while the caller reads it.
    const char* GetLastErrorText(int code) override
    {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (code != m_lastCode) return nullptr;
            text = m_lastText;
        }
        return m_lastTextCopies.Keep(std::move(text));
    }

    // IObject: all but OnCreate and OnDestroy are the node's.

    IFactory* GetFactory() override { return m_node->GetFactory(); }
    IObject* GetParent() override { return m_node->GetParent(); }
    const char* GetConfigName() override { return m_node->GetConfigName(); }
    int OnCreate() override { return 0; }
    void OnDestroy() override {}
    void SetEnvVar(const char* name, const char* value) override { m_node->SetEnvVar(name, value); }
    const char* GetEnvVar(const char* name, const char* defaultValue, int scope) override
    {
        return m_node->GetEnvVar(name, defaultValue, scope);
    }
    int GetEnvVarCount(int scope) override { return m_node->GetEnvVarCount(scope); }
    const char* GetEnvVarName(int index, int scope) override { return m_node->GetEnvVarName(index, scope); }
    const long long* GetId() override { return m_node->GetId(); }
    void SetObjectName(const char* name) override { m_node->SetObjectName(name); }
    const char* GetObjectName() override { return m_node->GetObjectName(); }
    const char* GetClassId() override { return m_node->GetClassId(); }

    // Overridden to answer an identifier (never NULL here) through a contained
    // object: its interface with one reference added, or NULL.
    virtual Interface* QueryAggregated(const char* /*id*/) { return nullptr; }

    // IPushError
    void PushError() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errorStack.emplace_back(m_lastCode, m_lastText);
    }
    void PopError() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_errorStack.empty()) return;
        m_lastCode = m_errorStack.back().code;
        m_lastText = m_errorStack.back().text;
        m_errorStack.pop_back();
    }

    // Error state: sets the last error and returns code, so that an operation
    // can end with "return SetError(...)". A NULL format gives an empty text
    // (write SetError(code, nullptr) rather than an empty format, which the
    // format check warns about). The text is kept as it is given: the host
    // receives the kit's Windows-1251 messages in their own bytes.
    int SetError(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list args;
        va_start(args, fmt);
        std::string text = FormatTextV(fmt, args);
        va_end(args);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastText = std::move(text);
        m_lastCode = code;
        return code;
    }
    int SetError(const CException& e)
    {
        std::string text = e.GetDetail();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastCode = e.GetCode();
        m_lastText = std::move(text);
        return m_lastCode;
    }

    // Configuration of the object, read through its node.
    const char* GetAttribute(const char* name, const char* defaultValue)
    {
        return m_node->GetAttribute(name, defaultValue);
    }
    int GetIntAttribute(const char* name, int defaultValue) { return m_node->GetIntAttribute(name, defaultValue); }
    // NULL tag: back to the parent element.
    bool EnterConfigChild(const char* tag) { return m_node->EnterConfigChild(tag); }
    bool NextConfigSibling(const char* tag) { return m_node->NextConfigSibling(tag); }
    void CopyConfigTo(ISysObject* target) { m_node->CopyConfigTo(target); }

    // The object's configuration node (no reference added).
    ISysObject* GetSysObject() const { return m_node; }

protected:
    // The count of an object whose last reference is gone.
    static constexpr int kTearingDown = 0x7FFFFFFF;

private:
    // Only objects with a factory and a non-zero identifier are known to the
    // object manager.
    bool IsManaged()
    {
        const long long* id = m_node->GetId();
        return m_node->GetFactory() != nullptr && id != nullptr && *id != 0;
    }

    std::atomic<int> m_count;
    ISysObject* m_node;
    // The error state is the object's, shared by the threads that use it;
    // the mutex keeps their writes apart.
    int m_lastCode;
    std::string m_lastText;
    CPerThreadText m_lastTextCopies;
    // Empty for nearly every object: a vector allocates nothing until a push.
    std::vector<CErrorEntry> m_errorStack;
    // Never taken twice by one thread; a plain mutex costs nothing to make,
    // and every object has one.
    std::mutex m_mutex;
};

}  // namespace ulmarsh
