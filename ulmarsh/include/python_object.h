// CPythonObjectImpl<I>: the script binding part of an object.
#pragma once

#include <string>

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
    // as declared, e.g. "loyalty::IAuthRequest *".
    CPythonObjectImpl(ulmarsh::Interface* sysObject, const char* typeName)
        : CPythonObjectImpl(sysObject, I::IID, typeName)
    {
    }

    // Binds I under interfaceId, for an object that answers I by another
    // identifier than I::IID.
    CPythonObjectImpl(ulmarsh::Interface* sysObject, const char* interfaceId, const char* typeName)
        : ulmarsh::CInterfaceImpl<IPythonObject>(sysObject), m_interfaceId(interfaceId), m_typeName(typeName)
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
