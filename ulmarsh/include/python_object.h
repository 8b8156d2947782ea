// Script binding: how an object hands itself to the script host.
#pragma once

#include <string>

#include "interface.h"
#include "interface_impl.h"

// The script host's binder, of the host's own type; Bind takes the first place
// after the seven operations of ulmarsh::Interface.
class IScriptBinder : public ulmarsh::Interface {
public:
    // Receives no reference of its own on pointer (NULL when the object lacks
    // the interface); a host that keeps it adds one. The texts live for the
    // call only. The result is the host's.
    virtual int Bind(ulmarsh::Interface* pointer, const char* interfaceId, const char* typeName) = 0;
    ~IScriptBinder() override {}
};

class IPythonObject : public ulmarsh::Interface {
public:
    static constexpr const char* IID = "IPythonObject";

    // Calls binder's Bind with the object's exported interface, its identifier
    // and its pointer type name, and returns Bind's result unchanged; what
    // Bind throws passes on.
    virtual int ExportToScript(IScriptBinder* binder) = 0;
    ~IPythonObject() override {}
};

// The binding part of a class exporting interface I. Parts of derived classes
// are constructed later and so answer "IPythonObject" in place of the base
// class's part.
template <class I>
class CPythonObjectImpl : public ulmarsh::CInterfaceImpl<IPythonObject> {
public:
    // interfaceId: the identifier under which the object answers I, e.g.
    // "loyalty::IAuthRequest(1.11)"; typeName: "loyalty::IAuthRequest *".
    CPythonObjectImpl(ulmarsh::Interface* sysObject, const char* interfaceId, const char* typeName)
        : ulmarsh::CInterfaceImpl<IPythonObject>(sysObject), m_interfaceId(interfaceId), m_typeName(typeName) {}

    int ExportToScript(IScriptBinder* binder) override {
        // Holds the query's reference for the length of the call only, also
        // when Bind throws.
        struct Hold {
            ulmarsh::Interface* p;
            ~Hold() {
                if (p != nullptr) p->Release();
            }
        } exported{QueryInterface(m_interfaceId.c_str())};
        return binder->Bind(exported.p, m_interfaceId.c_str(), m_typeName.c_str());
    }

private:
    std::string m_interfaceId;
    std::string m_typeName;
};
