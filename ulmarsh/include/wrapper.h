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
//
// GetErrorText and GetLastErrorText stay as T has them. Through CObject's
// parts ("ulmarsh::Interface", "ulmarsh::IObject_V6", "ulmarsh::IPushError")
// and through the wrapper itself, CObject answers: the last error's text for
// its code, and no fixed texts (NULL). Through every further part
// (CInterfaceImpl<I>, CPythonObjectImpl<I>) both give NULL, the defaults of
// Interface, unless T overrides them. So a class whose operations have error
// texts of their own overrides GetErrorText (and GetLastErrorText where it
// keeps texts apart from CObject's), once in T: the override then answers
// through all of the object's parts.
template <class T>
class CObjectWrapper final : public T
{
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
Interface* CreateObjectOf(ISysObject* sysObject)
{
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
