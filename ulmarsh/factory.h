#pragma once
// The factory of a framework instance: class registry, object creation by
// configured name, module loading, and the registries of live objects,
// object paths and threads.
#include "common/linux/Mutex.h"
#include "common/text_or_empty.h"
#include "factory_interface.h"
#include "log_client.h"
#include "module_loader_interface.h"
#include "object.h"
#include "object_mgr_interface.h"
#include "smart_interface.h"
#include "thread_info.h"
#include "thread_mgr_interface.h"

#include <pthread.h>

#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <set>
#include <string>
#include <vector>

class TiXmlElement;

namespace ulmarsh {

class CSysObject;
struct CNodeConfig;

// What a walk through the configuration found for a name under a chain of
// parents: whether the object is shared, the configuration its nodes share
// (class identifier and "config" element), and its class's creator as the
// class registry had it at classesGeneration; kept when nothing of it
// depends on the variables.
struct CFoundConfig
{
    bool shared = false;
    std::shared_ptr<const CNodeConfig> node;
    Creator creator = nullptr;
    unsigned classesGeneration = 0;
    bool kept = false;
};

// Error codes of the factory (texts: GetErrorText; -459,
// kErrClassRegistered, with its interface).
constexpr int kErrObjectNotFound = -455;
constexpr int kErrLogInit = -456;
constexpr int kErrConfigVersion = -457;
constexpr int kErrClassNotFound = -458;

class CFactory : public CObject,
                 public CLogClient,
                 public IFactory,
                 public IThreadMgr,
                 public IObjectMgr,
                 public IModuleLoader
{
public:
    // A factory on a new root configuration node "Factory" (identifier 0)
    // holding a copy of config, the application configuration's root
    // element; modules are loaded from moduleDirectory. Its IFactory with the
    // only reference. No classes are registered until Init.
    static IFactory* Build(const TiXmlElement* config, const std::string& moduleDirectory);

    // Built on the root configuration node, which holds the whole
    // application configuration.
    explicit CFactory(CSysObject* node);
    // Releases the shared objects still held; modules stay loaded (Shutdown
    // unloads them).
    ~CFactory() override;

    // Interface, for every part. "ulmarsh::IFactory_V5",
    // "ulmarsh::IThreadMgr", "ulmarsh::IObjectMgr_V3" and
    // "ulmarsh::IModuleLoader" give those parts; the rest is CObject's.
    Interface* QueryInterface(const char* id) override;
    int Release() override { return CObject::Release(); }
    int AddRef() override { return CObject::AddRef(); }
    // Texts of the codes -455 to -459; NULL for any other code.
    const char* GetErrorText(int code) override;

    // IFactory
    // Registers the built-in classes (the first failure, -459 on a second
    // Init, is returned at once), attaches the log client (-456), checks the
    // configuration's version "2.0" (-457), loads the configured modules
    // (failures only logged) and registers the calling thread. 0 on success.
    int Init() override;
    // Releases the shared objects, unregisters the calling thread, reports
    // objects still alive, unloads the modules and the built-in classes.
    // Returns 0.
    int Shutdown() override;
    // 0, or -459 when typeId is already registered (the first creator stays).
    int RegisterClass(const char* typeId, Creator creator) override;
    // 0, or -458 when typeId is not registered.
    int UnregisterClass(const char* typeId) override;
    // The configured object name, found from parent's place in the
    // configuration (parent: any interface of an object or of its node; NULL
    // for the factory), created and OnCreate'd, or the shared object of that
    // name. Its interfaceId part with one reference for the caller; NULL on
    // failure (logged). Exceptions of creators and OnCreate pass through.
    Interface* CreateObject(const char* name, const char* interfaceId, Interface* parent) override;
    // A new "XmlView" document holding object's XML form under elementName
    // ("class_id", "version" and "ObjectData" unless flags has bit 2); one
    // reference for the caller, NULL on failure (logged).
    IXml* SaveObjectToXml(const char* elementName, ISerializible2Xml* object, int flags) override;
    // The object rebuilt from the XML form at xml's cursor, created by class
    // identifier under parent (OnCreate is not run); one reference for the
    // caller, NULL on failure (logged). The cursor ends where it started.
    ISerializible2Xml* RestoreObjectFromXml(IXml* xml, Interface* parent) override;
    // The previous creator of typeId, now replaced; NULL (nothing
    // registered) when typeId is not registered.
    Creator OverrideClass(const char* typeId, Creator creator) override;
    // A new object with source's configured name under source's parent, or
    // of its class when the name is empty; its "ulmarsh::Interface" part with
    // one reference, or NULL.
    Interface* CreateSimilarObject(IObject* source, const char* interfaceId) override;

    // IThreadMgr: own lock, not the factory lock.
    // 0, or -1 when the thread is already registered.
    int RegisterThread(ThreadId thread) override;
    // 0, or -1 when the thread is not registered.
    int UnregisterThread(ThreadId thread) override;
    // Locks the thread registry and returns the calling thread's record, or
    // NULL when it is not registered; the registry stays locked either way
    // until UnlockThreadInfo.
    IThread* LockThreadInfo() override;
    void UnlockThreadInfo() override;

    // IObjectMgr: no references are held on registered objects, so their
    // entries must go before the objects do.
    // Enters object under its node's identifier (an entry already there
    // stays). Returns 0.
    int RegisterObject(IObject* object) override;
    // Returns 0.
    int UnregisterObject(IObject* object) override;
    // The registered object, without a reference added, or NULL.
    IObject* FindObjectById(const long long* id) override;
    // Writes "/Factory/.../name" (node names, not configured names) with its
    // NUL; 0, or -1 with buffer untouched when size is too small.
    int GetObjectPath(IObject* object, char* buffer, unsigned size) override;
    // Enters object under its current path; 0, or -1 when the path is taken
    // (the first entry stays).
    int RegisterObjectPath(IObject* object) override;
    // Removes the entry of object's current path. Returns 0.
    int UnregisterObjectPath(IObject* object) override;
    // The registered object, without a reference added, or NULL.
    IObject* FindObjectByPath(const char* path) override;

    // IModuleLoader
    // Loads "lib" + name + ".so.1" from the module directory and registers
    // its classes; false (logged) when the library does not load, has no
    // module interfaces, its registration fails (what it registered is
    // undone) or the name would leave the module directory.
    bool LoadModule(const char* name) override;
    // Unregisters the module's classes and closes it; 0, also for a name
    // that is not loaded.
    int UnloadModule(const char* name) override;
    // The loaded module's IModuleInfo with a reference added, or NULL.
    IModuleInfo* GetModuleInfo(const char* name) override;

    // The directory modules are loaded from: the framework library's own.
    void SetModuleDirectory(const std::string& directory);
    // Loads every configured module once, in byte order of the names.
    int LoadComponents();
    // Unloads every loaded module, in byte order of the names.
    int UnloadComponents();
    // A new object of class typeId under parent (NULL: the factory), without
    // configuration or OnCreate; its interfaceId part with one reference, or
    // NULL.
    Interface* CreateObjectByClassId(const char* typeId, const char* interfaceId, Interface* parent);

private:
    // Where a configured object was found: its new node (one reference for
    // the caller) and what the lookup found (the factory's, or scratch).
    struct ObjectConfig
    {
        SI<ISysObject> node;
        CFoundConfig* found = nullptr;
        CFoundConfig scratch;
    };
    // traced false: the caller's trace is silent, and the lookup's would be.
    bool FindObjectConfig(const char* name, ISysObject* startNode, ObjectConfig& config, bool traced);
    bool LookUpObjectConfig(const char* name, ISysObject* startNode, ObjectConfig& config);
    bool WalkToObjectConfig(const char* name, ISysObject* startNode, CFoundConfig& found);
    CFoundConfig* CachedConfig(const char* name, ISysObject* startNode, CFoundConfig& scratch);
    bool FindNamedChild(const char* name);
    void IndexConfig(const TiXmlElement* element);
    void ResetCursor();
    ISysObject* NodeOf(Interface* object);
    SI<ISysObject> NewNode(std::shared_ptr<const CNodeConfig> config, ISysObject* parent);
    std::string ObjectPath(IObject* object);
    Creator FindCreator(const std::string& typeId);
    // found's creator, looked up again when the class registry changed.
    Creator CreatorOf(CFoundConfig& found);
    void ReportLiveObjects();
    void ReleaseSharedObjects();
    bool InitModule(const std::string& name, const std::string& fileName, void* library);

    CSysObject* rootNode;
    // The configuration's `object` elements by (parent element, name), the
    // first in document order: a lookup by name without walking and reading
    // every sibling's attributes. A parent with a child whose name holds a
    // placeholder (its value may change with the variables) is walked.
    std::map<std::pair<const TiXmlElement*, std::string>, const TiXmlElement*> configIndex;
    std::set<const TiXmlElement*> walkedParents;
    unsigned indexedGeneration = 0;
    // Whether a FindNamedChild of the current walk read siblings one by one.
    bool walked = false;
    // Each name under each chain of parents' configured names (nearest
    // first, each ended by a NUL), as found; emptied with the index when the
    // configuration changes. Objects are made by the dozen per operation.
    std::unordered_map<std::string, CFoundConfig> foundConfigs;
    // The key of the lookup at hand (FindObjectConfig, under the lock).
    std::string configKey;
    CMutex lock;
    // The thread holding lock through a Hold, else none (0, which no thread
    // is): set by that thread alone after it took the lock and cleared
    // before it lets go, so no other thread ever reads its own identity here.
    std::atomic<pthread_t> holder{};
    // The factory lock, taken once however deep a thread's calls nest: every
    // object made registers itself while its creation holds the lock, and
    // objects are made by the dozen per operation.
    class Hold
    {
    public:
        explicit Hold(CFactory& factory)
            : factory(factory), nested(factory.holder.load(std::memory_order_relaxed) == pthread_self())
        {
            if (nested) return;
            factory.lock.Lock();
            factory.holder.store(pthread_self(), std::memory_order_relaxed);
        }
        ~Hold()
        {
            if (nested) return;
            factory.holder.store(pthread_t{}, std::memory_order_relaxed);
            factory.lock.Unlock();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CFactory& factory;
        const bool nested;
    };
    std::map<std::string, void*> modules;
    std::unordered_map<std::string, Creator> classes;
    // Counts the changes of classes: a creator found before one is looked up
    // again.
    unsigned classesGeneration = 0;
    std::string moduleDirectory;
    std::map<std::string, SI<Interface>> sharedObjects;
    unsigned long long lastId = 0;
    // Live objects by identifier, in rising order. Identifiers are given in
    // rising order: an entry goes at the end, without a block of its own.
    // The entry of an object gone is emptied, and the empty ones are dropped
    // once they are half the list.
    typedef std::vector<std::pair<long long, IObject*>> ObjectList;
    ObjectList objects;
    size_t goneObjects = 0;
    ObjectList::iterator ObjectEntry(long long id);
    std::map<std::string, IObject*> paths;
    CMutex threadLock;
    std::map<ThreadId, CThreadInfo> threads;
    // While a module registers its classes: the type identifiers it added,
    // so that a failed module leaves no creator pointing into its library.
    std::vector<std::string>* moduleClasses = nullptr;
};

}  // namespace ulmarsh
