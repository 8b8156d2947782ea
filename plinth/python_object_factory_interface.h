// IPythonObjectFactory: the script module's binder, as its builder uses it.
#pragma once

#include "python_object_interface.h"
#include "script_object.h"

// Both sides live in the script module; the interface keeps the builder to
// what it needs of the binder.
class IPythonObjectFactory : public IScriptBinder
{
public:
    static constexpr const char* IID = "plinth::IPythonObjectFactory";

    // Copies object's data, as its script binding exports it, into out.
    // False when object is NULL, has no binding ("IPythonObject") or does not
    // hand over its interface: the script then gets None. What the object
    // throws passes on.
    virtual bool Export(ulmarsh::Interface* object, CScriptObject& out) = 0;
    ~IPythonObjectFactory() override {}
};
