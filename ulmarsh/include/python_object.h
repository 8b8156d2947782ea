// CPythonObjectImpl<I>: the script binding part of an object.
#pragma once

#include <string>
#include <string_view>

#include "exception.h"
#include "interface.h"
#include "interface_impl.h"
#include "python_object_interface.h"
#include "smart_interface.h"

// The binding part of a class exporting interface I. Parts of derived classes
// are constructed later and so answer "IPythonObject" in place of the base
// class's part.
template <class I>
class CPythonObjectImpl : public ulmarsh::CInterfaceImpl<IPythonObject>
{
public:
    // Binds I under its own identifier I::IID; typeName is I's pointer type
    // as declared, e.g. "loyalty::IAuthRequest *". sysObject is any
    // interface of the node, asked for the node, or the node itself
    // (ISysObject*), held as it is: objects are made by the dozen per
    // operation.
    template <class Node>
    CPythonObjectImpl(Node* sysObject, const char* typeName) : CPythonObjectImpl(sysObject, I::IID, typeName)
    {
    }

    // Binds I under interfaceId, for an object that answers I by another
    // identifier than I::IID.
    template <class Node>
    CPythonObjectImpl(Node* sysObject, const char* interfaceId, const char* typeName)
        : ulmarsh::CInterfaceImpl<IPythonObject>(sysObject),
          // Through a view: the constants' lengths are known where the
          // class is built, not measured once per object.
          m_interfaceId(std::string_view(interfaceId)),
          m_typeName(std::string_view(typeName))
    {
    }

    int ExportToScript(IScriptBinder* binder) override
    {
        if (binder == nullptr) return ulmarsh::kErrNullInterface;
        // Holds the query's reference for the length of the call only, also
        // when Bind throws.
        ulmarsh::SI<ulmarsh::Interface> exported;
        exported.Attach(QueryInterface(m_interfaceId.c_str()));
        return binder->Bind(exported.Get(), m_interfaceId.c_str(), m_typeName.c_str());
    }

private:
    std::string m_interfaceId;
    std::string m_typeName;
};
