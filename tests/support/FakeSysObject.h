// A configuration node for tests: the ISysObject side of an object, as small
// as the object model needs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "smart_interface.h"
#include "sys_object_interface.h"

namespace test_support {

class CFakeSysObject : public ulmarsh::ISysObject
{
public:
    // parent: the parent's node (a reference is held) or NULL; factory: not
    // held. The node starts with one reference, the creator's.
    CFakeSysObject(const char* name, ulmarsh::ISysObject* parent, ulmarsh::IFactory* factory, long long id);

    // Interface: parts from the map, the node itself for ISysObject.
    ulmarsh::Interface* QueryInterface(const char* id) override;
    int Release() override;
    int AddRef() override;

    // IObject
    ulmarsh::IFactory* GetFactory() override { return m_factory; }
    ulmarsh::IObject* GetParent() override { return m_parent.Get(); }
    const char* GetConfigName() override { return m_configName.c_str(); }
    int OnCreate() override { return 0; }
    void OnDestroy() override {}
    void SetEnvVar(const char* name, const char* value) override;
    const char* GetEnvVar(const char* name, const char* defaultValue, int scope) override;
    int GetEnvVarCount(int scope) override;
    const char* GetEnvVarName(int index, int scope) override;
    const long long* GetId() override { return &m_id; }
    void SetObjectName(const char* name) override { m_name = name; }
    const char* GetObjectName() override { return m_name.c_str(); }
    const char* GetClassId() override { return m_classId.c_str(); }

    // ISysObject
    ulmarsh::Interface* CreateObject(const char* name, const char* interfaceId, ulmarsh::IObject* parent) override;
    const char* GetAttribute(const char* name, const char* defaultValue) override;
    int GetIntAttribute(const char* name, int defaultValue) override;
    long long GetInt64Attribute(const char* name, long long defaultValue) override;
    double GetDoubleAttribute(const char* name, double defaultValue) override;
    // Counts a depth instead of walking real XML: any tag can be entered.
    bool EnterConfigChild(const char* tag) override;
    bool NextConfigSibling(const char* tag) override;
    void CopyConfigTo(ulmarsh::ISysObject*) override {}
    void RegisterInterface(ulmarsh::IInterfaceImpl* part) override;
    void UnregisterInterface(ulmarsh::IInterfaceImpl* part) override;

    // Test access
    int RefCount() const { return m_refCount; }
    int ConfigDepth() const { return m_configDepth; }
    // The calls of GetEnvVar, GetEnvVarCount and GetEnvVarName so far.
    int EnvVarReads() const { return m_envVarReads; }
    void SetAttribute(const std::string& name, const std::string& value) { m_attributes[name] = value; }
    void SetClassId(const std::string& classId) { m_classId = classId; }
    ulmarsh::IInterfaceImpl* FindPart(const std::string& id) const;
    // Every registration and unregistration, in order: "+id" / "-id".
    const std::vector<std::string>& Registrations() const { return m_registrations; }

private:
    ~CFakeSysObject() override {}

    std::string m_configName;
    std::string m_name;
    std::string m_classId;
    ulmarsh::SI<ulmarsh::ISysObject> m_parent;
    ulmarsh::IFactory* m_factory;
    long long m_id;
    int m_refCount;
    int m_configDepth;
    int m_envVarReads = 0;
    std::map<std::string, std::string> m_attributes;
    std::map<std::string, std::string> m_envVars;
    std::map<std::string, ulmarsh::IInterfaceImpl*> m_parts;
    std::vector<std::string> m_registrations;
};

}  // namespace test_support
