// A configuration node for tests: the interface map, a name, a class
// identifier, a parent and a factory, without any configuration.
#pragma once

#include <map>
#include <string>

#include "sys_object_interface.h"

namespace props_test {

// Reference counted from 0, deleted by its last Release, like the framework's.
class CFakeNode : public ulmarsh::ISysObject {
public:
    // configName and classId must not be null, since std::string members are built from them; the
    // object name starts as a copy of configName.
    CFakeNode(ulmarsh::IFactory* factory, ulmarsh::IObject* parent, const char* configName, const char* classId)
        : m_factory(factory), m_parent(parent), m_configName(configName), m_classId(classId), m_name(configName) {}

    // Interface
    ulmarsh::Interface* QueryInterface(const char* id) override;
    int Release() override;
    int AddRef() override { return ++m_count; }

    // IObject
    ulmarsh::IFactory* GetFactory() override { return m_factory; }
    ulmarsh::IObject* GetParent() override { return m_parent; }
    const char* GetConfigName() override { return m_configName.c_str(); }
    int OnCreate() override { return 0; }
    void OnDestroy() override {}
    void SetEnvVar(const char*, const char*) override {}
    const char* GetEnvVar(const char*, const char* defaultValue, int) override { return defaultValue; }
    int GetEnvVarCount(int) override { return 0; }
    const char* GetEnvVarName(int, int) override { return ""; }
    // Points into the node, so it is valid only while the node lives.
    const long long* GetId() override { return &m_id; }
    // Null becomes an empty name. A pointer obtained earlier from GetObjectName may dangle after
    // this call; m_configName keeps its value.
    void SetObjectName(const char* name) override { m_name = name != nullptr ? name : ""; }
    const char* GetObjectName() override { return m_name.c_str(); }
    const char* GetClassId() override { return m_classId.c_str(); }

    // ISysObject
    ulmarsh::Interface* CreateObject(const char* name, const char* interfaceId, ulmarsh::IObject* parent) override;
    // No attributes are stored, so the caller's default comes back unchanged, even a null one.
    const char* GetAttribute(const char*, const char* defaultValue) override { return defaultValue; }
    int GetIntAttribute(const char*, int defaultValue) override { return defaultValue; }
    long long GetInt64Attribute(const char*, long long defaultValue) override { return defaultValue; }
    double GetDoubleAttribute(const char*, double defaultValue) override { return defaultValue; }
    bool EnterConfigChild(const char*) override { return false; }
    bool NextConfigSibling(const char*) override { return false; }
    void CopyConfigTo(ulmarsh::ISysObject*) override {}
    // A second part with the same interface name replaces the first in the map.
    void RegisterInterface(ulmarsh::IInterfaceImpl* part) override { m_parts[part->GetInterfaceName()] = part; }
    // Erases by name, whichever part is stored under it; an unknown name changes nothing.
    void UnregisterInterface(ulmarsh::IInterfaceImpl* part) override { m_parts.erase(part->GetInterfaceName()); }

private:
    int m_count = 0;
    long long m_id = 0;
    // Borrowed, like m_parent: the node takes no reference, so both must outlive their use through
    // it. With a null factory, CreateObject returns null.
    ulmarsh::IFactory* m_factory;
    ulmarsh::IObject* m_parent;
    std::string m_configName;
    std::string m_classId;
    std::string m_name;
    // Borrowed pointers keyed by interface name: destroying the map does not delete the parts.
    std::map<std::string, ulmarsh::IInterfaceImpl*> m_parts;
};

}  // namespace props_test
