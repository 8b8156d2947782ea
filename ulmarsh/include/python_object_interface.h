// Script binding: how an object hands itself to the script host.
#pragma once

#include "interface.h"

// The script host's binder, of the host's own type; Bind takes the first place
// after the seven operations of ulmarsh::Interface.
class IScriptBinder : public ulmarsh::Interface
{
public:
    // Receives no reference of its own on pointer (NULL when the object lacks
    // the interface); a host that keeps it adds one. The texts live for the
    // call only. The result is the host's.
    virtual int Bind(ulmarsh::Interface* pointer, const char* interfaceId, const char* typeName) = 0;
    ~IScriptBinder() override {}
};

class IPythonObject : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "IPythonObject";

    // Calls binder's Bind with the object's exported interface, its identifier
    // and its pointer type name, and returns Bind's result unchanged; what
    // Bind throws passes on. A NULL binder gives -401 and calls nothing.
    virtual int ExportToScript(IScriptBinder* binder) = 0;
    ~IPythonObject() override {}
};
