// A configuration node for the value-object tests: what CObject needs of
// ISysObject, with settings given by the test.
#pragma once

#include <map>
#include <string>

#include "smart_interface.h"
#include "sys_object_interface.h"

namespace values_test {

// Stands in for a configured node with almost everything fixed: lookups return the caller's
// default, there are no configuration children, and lifecycle calls do nothing. What varies is the
// class identifier, parent, factory, object name, the attributes set by the test and the
// registered parts.
class CTestNode : public ulmarsh::ISysObject {
public:
    // Starts with one reference, the caller's. parent is held; factory is not.
    // The identifier is 0, so objects on the node stay out of any object
    // manager.
    CTestNode(const char* classId, ulmarsh::ISysObject* parent, ulmarsh::IFactory* factory);

    ulmarsh::Interface* QueryInterface(const char* id) override;
    int Release() override;
    int AddRef() override;

    ulmarsh::IFactory* GetFactory() override { return m_factory; }
    ulmarsh::IObject* GetParent() override { return m_parent.Get(); }
    const char* GetConfigName() override { return ""; }
    int OnCreate() override { return 0; }
    void OnDestroy() override {}
    void SetEnvVar(const char*, const char*) override {}
    const char* GetEnvVar(const char*, const char* defaultValue, int) override { return defaultValue; }
    int GetEnvVarCount(int) override { return 0; }
    const char* GetEnvVarName(int, int) override { return ""; }
    // The pointer is to a member, so it is valid only while the node lives.
    const long long* GetId() override { return &m_id; }
    void SetObjectName(const char* name) override { m_name = name != nullptr ? name : ""; }
    const char* GetObjectName() override { return m_name.c_str(); }
    const char* GetClassId() override { return m_classId.c_str(); }

    ulmarsh::Interface* CreateObject(const char*, const char*, ulmarsh::IObject*) override { return nullptr; }
    const char* GetAttribute(const char* name, const char* defaultValue) override;
    // The typed getters do not look at m_attributes: after SetAttribute("size", "5"),
    // GetIntAttribute("size", 1) still gives 1. Only GetAttribute sees the test's settings.
    int GetIntAttribute(const char*, int defaultValue) override { return defaultValue; }
    long long GetInt64Attribute(const char*, long long defaultValue) override { return defaultValue; }
    double GetDoubleAttribute(const char*, double defaultValue) override { return defaultValue; }
    bool EnterConfigChild(const char*) override { return false; }
    bool NextConfigSibling(const char*) override { return false; }
    void CopyConfigTo(ulmarsh::ISysObject*) override {}
    void RegisterInterface(ulmarsh::IInterfaceImpl* part) override;
    void UnregisterInterface(ulmarsh::IInterfaceImpl* part) override;

    void SetAttribute(const std::string& name, const std::string& value) { m_attributes[name] = value; }

private:
    // Private, so a node can only live on the heap and ends through Release; a local variable or
    // an outside delete does not compile.
    ~CTestNode() override {}

    std::string m_classId;
    std::string m_name;
    ulmarsh::SI<ulmarsh::ISysObject> m_parent;
    // Not counted, so the factory must outlive its nodes.
    ulmarsh::IFactory* m_factory;
    long long m_id;
    int m_refCount;
    std::map<std::string, std::string> m_attributes;
    // Plain pointers keyed by interface name; the node does not own the parts, so each must
    // unregister before it is destroyed.
    std::map<std::string, ulmarsh::IInterfaceImpl*> m_parts;
};

}  // namespace values_test
