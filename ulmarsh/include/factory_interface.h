// IFactory: class registry and object creation.
#pragma once

#include "interface.h"

namespace ulmarsh {

class IObject;
class ISysObject;
class IXml;
class ISerializible2Xml;

// Builds a new object around its configuration node; returns an interface of
// the new object holding one reference. May throw what the class throws.
typedef Interface* (*Creator)(ISysObject* sysObject);

// The factory's code for a type identifier registered twice.
constexpr int kErrClassRegistered = -459;
// The code under which the factory keeps why the last object it made failed
// its OnCreate (GetLastErrorText): the object's own detail, for a caller
// that got NULL.
constexpr int kErrObjectNotCreated = -1;

class IFactory : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IFactory_V5";

    // Registers the built-in classes and loads the configured modules;
    // 0 or a negative code.
    virtual int Init() = 0;
    // Releases shared objects and unloads the modules; 0 or a negative code.
    virtual int Shutdown() = 0;
    // Registers creator under typeId; kErrClassRegistered when typeId is
    // taken, another negative code on another failure.
    virtual int RegisterClass(const char* typeId, Creator creator) = 0;
    // 0, or a negative code when typeId is not registered.
    virtual int UnregisterClass(const char* typeId) = 0;
    // Creates the configured object name under parent (any interface of the
    // parent, NULL for the factory); its interfaceId part with one reference
    // for the caller, or NULL (after a failed OnCreate, the object's detail is
    // the factory's GetLastErrorText(kErrObjectNotCreated)).
    virtual Interface* CreateObject(const char* name, const char* interfaceId, Interface* parent) = 0;
    // A new XML document holding object's XML form under elementName, with
    // one reference for the caller, or NULL.
    virtual IXml* SaveObjectToXml(const char* elementName, ISerializible2Xml* object, int flags) = 0;
    // The object rebuilt from the XML form at xml's cursor, with one
    // reference for the caller, or NULL.
    virtual ISerializible2Xml* RestoreObjectFromXml(IXml* xml, Interface* parent) = 0;
    // Replaces the creator of typeId; returns the previous one (NULL when
    // typeId is not registered, which then stays unregistered).
    virtual Creator OverrideClass(const char* typeId, Creator creator) = 0;
    // A new object created like source, as its "ulmarsh::Interface" part with
    // one reference for the caller, or NULL.
    virtual Interface* CreateSimilarObject(IObject* source, const char* interfaceId) = 0;
    ~IFactory() override {}
};

}  // namespace ulmarsh
