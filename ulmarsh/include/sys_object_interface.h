// ISysObject: the configuration node behind every object.
#pragma once

#include "object_interface.h"

namespace ulmarsh {

class ISysObject : public IObject
{
public:
    static constexpr const char* IID = "ulmarsh::ISysObject_V7";

    // Creates the configured object name under parent through the factory;
    // the interfaceId part with one reference for the caller, or NULL.
    virtual Interface* CreateObject(const char* name, const char* interfaceId, IObject* parent) = 0;
    // Attribute of the current configuration element with placeholders
    // filled, or defaultValue; the text belongs to the node.
    virtual const char* GetAttribute(const char* name, const char* defaultValue) = 0;
    // The attribute as a number; defaultValue when it is absent or no number.
    virtual int GetIntAttribute(const char* name, int defaultValue) = 0;
    virtual long long GetInt64Attribute(const char* name, long long defaultValue) = 0;
    virtual double GetDoubleAttribute(const char* name, double defaultValue) = 0;
    // Moves the configuration cursor to the first child element tag (true), or
    // with NULL up to the parent element (false at the top).
    virtual bool EnterConfigChild(const char* tag) = 0;
    // Moves to the next sibling element tag (true); none: up and false.
    virtual bool NextConfigSibling(const char* tag) = 0;
    // Gives target a deep copy of the current configuration element.
    virtual void CopyConfigTo(ISysObject* target) = 0;
    // Files part under its GetInterfaceName (a text that stays valid while
    // filed), replacing an earlier part filed there. No references are
    // taken: each part unregisters itself.
    virtual void RegisterInterface(IInterfaceImpl* part) = 0;
    // Removes whatever part is filed under part's identifier.
    virtual void UnregisterInterface(IInterfaceImpl* part) = 0;
    ~ISysObject() override {}
};

}  // namespace ulmarsh
