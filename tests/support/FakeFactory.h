// A factory for tests: class registry, creation by configured name or by type
// identifier, similar objects and the object manager, answering the
// framework's interfaces the way the object model relies on. It knows no XML
// (see CXmlFakeFactory), so the object model is tested against the interfaces
// alone.
#pragma once

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "factory_interface.h"
#include "object_mgr_interface.h"
#include "sys_object_interface.h"

namespace test_support {

class CFakeSysObject;

class CFakeFactory : public ulmarsh::IFactory, public ulmarsh::IObjectMgr
{
public:
    // withObjectMgr false: the factory does not answer "ulmarsh::IObjectMgr_V3".
    // Made with new, one reference for the creator; the last Release deletes.
    explicit CFakeFactory(bool withObjectMgr = true);

    // Interface (shared by both parts)
    ulmarsh::Interface* QueryInterface(const char* id) override;
    int Release() override;
    int AddRef() override;

    // IFactory
    int Init() override { return 0; }
    int Shutdown() override { return 0; }
    // -459 when typeId is taken or listed by FailRegistrationOf.
    int RegisterClass(const char* typeId, ulmarsh::Creator creator) override;
    // -458 when typeId is not registered.
    int UnregisterClass(const char* typeId) override;
    // Creates the configured object name (see Configure) under parent:
    // creator, query, OnCreate; NULL when anything fails.
    ulmarsh::Interface* CreateObject(const char* name, const char* interfaceId, ulmarsh::Interface* parent) override;
    // No XML form here: NULL (CXmlFakeFactory writes and reads it).
    ulmarsh::IXml* SaveObjectToXml(const char*, ulmarsh::ISerializible2Xml*, int) override { return nullptr; }
    ulmarsh::ISerializible2Xml* RestoreObjectFromXml(ulmarsh::IXml*, ulmarsh::Interface*) override { return nullptr; }
    ulmarsh::Creator OverrideClass(const char* typeId, ulmarsh::Creator creator) override;
    // A new object like source: by its configured name when it has one (with
    // OnCreate), else by its class (without); NULL when that fails or
    // failSimilar is set.
    ulmarsh::Interface* CreateSimilarObject(ulmarsh::IObject* source, const char* interfaceId) override;

    // IObjectMgr
    int RegisterObject(ulmarsh::IObject* object) override;
    int UnregisterObject(ulmarsh::IObject* object) override;
    ulmarsh::IObject* FindObjectById(const long long* id) override;
    // "/" + name for each node from the root down; -1 when it does not fit.
    int GetObjectPath(ulmarsh::IObject* object, char* buffer, unsigned size) override;
    int RegisterObjectPath(ulmarsh::IObject*) override { return 0; }
    int UnregisterObjectPath(ulmarsh::IObject*) override { return 0; }
    ulmarsh::IObject* FindObjectByPath(const char*) override { return nullptr; }

    // Test access
    // The factory's own node: the root of the object tree, named "Factory".
    CFakeSysObject* RootNode() const { return m_root; }
    // A new node under parent (NULL: the root node) with the next identifier
    // (or 0 when withId is false); one reference for the caller.
    CFakeSysObject* NewNode(const char* name, ulmarsh::ISysObject* parent, bool withId = true);
    // A new node for an object of classId made by class: no configured name
    // and no identifier (so outside the object manager), under parent (NULL:
    // none); one reference for the caller.
    CFakeSysObject* NewClassNode(const char* classId, ulmarsh::ISysObject* parent = nullptr);
    // A new object of typeId on a NewClassNode under parent (NULL: none) as
    // interfaceId, with one reference, or NULL. OnCreate is not run.
    ulmarsh::Interface* CreateByClassId(const char* typeId, const char* interfaceId, ulmarsh::Interface* parent);
    void Configure(const std::string& name, const std::string& typeId) { m_config[name] = typeId; }
    // RegisterClass and Configure in one.
    void Add(const char* typeId, const char* configName, ulmarsh::Creator creator);
    void FailRegistrationOf(const std::string& typeId) { m_failing.insert(typeId); }
    const std::vector<std::string>& RegisterCalls() const { return m_registerCalls; }
    const std::vector<std::string>& UnregisterCalls() const { return m_unregisterCalls; }
    size_t LiveObjects() const { return m_objects.size(); }
    bool IsRegistered(ulmarsh::IObject* object) const { return m_objects.count(object) != 0; }
    int RefCount() const { return m_refCount; }

    // Whether CreateSimilarObject gives nothing, as a factory that fails.
    bool failSimilar = false;

protected:
    virtual ~CFakeFactory();

    // Atomic, as in the framework's factory: a client whose logger is not
    // attached looks it up through the factory from each of its threads.
    std::atomic<int> m_refCount;

private:
    bool m_withObjectMgr;
    long long m_nextId;
    CFakeSysObject* m_root;
    std::map<std::string, ulmarsh::Creator> m_classes;
    std::map<std::string, std::string> m_config;
    std::set<std::string> m_failing;
    std::set<ulmarsh::IObject*> m_objects;
    std::vector<std::string> m_registerCalls;
    std::vector<std::string> m_unregisterCalls;
};

}  // namespace test_support
