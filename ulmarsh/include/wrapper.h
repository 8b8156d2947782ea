// CObjectWrapper<T>: the concrete class of a creatable object, and its creator.
#pragma once

#include "exception.h"
#include "interface.h"
#include "object.h"
#include "sys_object_interface.h"

namespace ulmarsh {

// T is a CObject (or CObjectEx) with further interface parts; the wrapper gives
// QueryInterface, Release and AddRef to all of them at once, so every part
// reaches the one reference count and the one interface map.
template <class T>
class CObjectWrapper final : public T {
public:
    // Constructs T with the node and nothing else: the count stays 0 and
    // OnCreate is left to the factory.
    explicit CObjectWrapper(ISysObject* sysObject) : T(sysObject) {}

    // Calls on the whole object take CObject's error texts.
    using CObject::GetErrorText;
    using CObject::GetLastErrorText;

    Interface* QueryInterface(const char* id) override { return CObject::QueryInterface(id); }
    int Release() override { return CObject::Release(); }
    int AddRef() override { return CObject::AddRef(); }
    ~CObjectWrapper() override {}
};

// The creator of class T (a ulmarsh::Creator): the new object's
// "ulmarsh::Interface" part with its first reference. What T's constructor
// throws passes on after the storage is freed.
template <class T>
Interface* CreateObjectOf(ISysObject* sysObject) {
    CObjectWrapper<T>* object = new CObjectWrapper<T>(sysObject);
    Interface* result = object->QueryInterface(Interface::IID);
    if (result == nullptr) {
        // The node lost the object's root part: nothing holds the object.
        delete object;
        ThrowNullInterface();
    }
    return result;
}

}  // namespace ulmarsh
