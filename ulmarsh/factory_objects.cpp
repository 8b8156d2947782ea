// Object creation of the factory and its object, path and thread registries.
#include "factory.h"

#include "_log_client.h"
#include "common/linux/ScopedLock.h"
#include "sys_object.h"

#include <tinyxml.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace ulmarsh {

namespace {

// Holds the one reference a factory call gave until it is handed on.
struct ReleaseInterface
{
    // unique_ptr does not call its deleter for a null pointer, so p needs no check.
    void operator()(Interface* p) const { p->Release(); }
};
using Held = std::unique_ptr<Interface, ReleaseInterface>;

}  // namespace

// Finds the configuration of name, reuses a shared object or has the class's creator make a new
// one on a fresh node, then runs OnCreate. The caller owns the one reference returned; on failure
// the result is NULL and the Held locals drop what was made so far.
Interface* CFactory::CreateObject(const char* name, const char* interfaceId, Interface* parent)
{
    Hold guard(*this);
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Создание объекта %s ", TextOrEmpty(name));
    // DBG is below the trace's levels: where the factory's logger hears no
    // trace, it hears no DBG line and no trace of the lookup either, and
    // objects are made by the dozen per operation.
    const bool debug = !trace.Silent();
    if (debug) QOR_LOG_DBG("Запрашиваемый интерфейс = %s", TextOrEmpty(interfaceId));

    // A NULL parent, or one without ISysObject, leaves this empty, and the search starts from
    // rootNode instead.
    SI<ISysObject> parentNode(parent);
    ObjectConfig config;
    if (!FindObjectConfig(TextOrEmpty(name), parentNode.Get() != nullptr ? parentNode.Get() : rootNode, config,
                          debug)) {
        QOR_LOG(LOG_ASSERT, "Конфигурация объекта %s не найдена", TextOrEmpty(name));
        QOR_LOG_DBG("NULL");
        return nullptr;
    }
    CFoundConfig& found = *config.found;
    // Shared objects are kept by name alone: once "x" exists, a request for "x" from another
    // parent that finds a shared configuration gets the same object, without creator or OnCreate.
    if (found.shared) {
        auto it = sharedObjects.find(TextOrEmpty(name));
        if (it != sharedObjects.end()) return it->second->QueryInterface(interfaceId);
    }

    const char* typeId = found.node->classId.c_str();
    if (debug) QOR_LOG_DBG("typeid = %s", typeId);
    Creator creator = CreatorOf(found);
    if (creator == nullptr) {
        QOR_LOG_ERR("Тип %s неизвестен", typeId);
        QOR_LOG_DBG("NULL");
        return nullptr;
    }
    Held created(creator(config.node.Get()));
    if (debug) QOR_LOG_DBG("pResult = %p", static_cast<void*>(created.get()));
    if (created == nullptr) {
        QOR_LOG_ERR("Ошибка при создании объекта %s", TextOrEmpty(name));
        return nullptr;
    }
    // The creator's reference is dropped only after the query, or the object could be gone before
    // it answers. From here on, result's reference keeps it alive.
    Held result(created->QueryInterface(interfaceId));
    created.reset();
    if (result == nullptr) {
        QOR_LOG_ERR("Интерфейс %s не поддерживается объектом %s", TextOrEmpty(interfaceId), TextOrEmpty(name));
        return nullptr;
    }
    SI<IObject> object(result.get());
    if (object.Get() == nullptr) {
        QOR_LOG(LOG_ASSERT, "Объект не поддерживает IObject - обратитесь к разработчику");
        QOR_LOG_DBG("NULL");
        return nullptr;
    }
    // Only negative codes are failures. The factory lock is still held here, so an object that
    // creates others in OnCreate enters CreateObject again on the same thread.
    const int code = object->OnCreate();
    if (code < 0) {
        QOR_LOG_ERR("Ошибка при создании объекта %s (%s)", TextOrEmpty(name), TextOrEmpty(object->GetErrorText(code)));
        // The object's detail, where it keeps one, else its code's text.
        const char* detail = object->GetLastErrorText(code);
        SetError(kErrObjectNotCreated, "%s",
                 TextOrEmpty(detail != nullptr && *detail != '\0' ? detail : object->GetErrorText(code)));
        QOR_LOG_DBG("NULL");
        return nullptr;
    }
    // Stored only after OnCreate has succeeded, so that an object that failed to start is not
    // handed to later callers.
    if (found.shared) sharedObjects[TextOrEmpty(name)] = SI<Interface>(result.get());
    return result.release();
}

// The remembered creator holds for one generation of the class table. If it was found at
// generation 3 and a failed module load makes it 4, FindCreator is asked again. An unknown class
// is not remembered as such: a NULL creator is searched for on each call.
Creator CFactory::CreatorOf(CFoundConfig& found)
{
    if (found.creator == nullptr || found.classesGeneration != classesGeneration) {
        found.creator = FindCreator(found.node->classId);
        found.classesGeneration = classesGeneration;
    }
    return found.creator;
}

bool CFactory::FindObjectConfig(const char* name, ISysObject* startNode, ObjectConfig& config, bool traced)
{
    if (!traced) return LookUpObjectConfig(name, startNode, config);
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Поиск конфигурации объекта %s", name);
    return LookUpObjectConfig(name, startNode, config);
}

// Tries the cheapest source first: the lookups remembered by the start node's configuration, then
// foundConfigs, then a walk through the XML. Whatever the source, a new node is made for the
// object.
bool CFactory::LookUpObjectConfig(const char* name, ISysObject* startNode, ObjectConfig& config)
{
    // The configuration has changed, so the index and the found configurations are rebuilt. The
    // cursor goes to the root element first because indexing starts from it. Lookups remembered in
    // node configurations are not cleared here; their old generation number rules them out below.
    if (indexedGeneration != rootNode->ConfigGeneration()) {
        ResetCursor();
        configIndex.clear();
        walkedParents.clear();
        foundConfigs.clear();
        IndexConfig(rootNode->Cursor());
        indexedGeneration = rootNode->ConfigGeneration();
    }
    // The start node's configuration remembers what was found from it: the
    // nodes that share it have the same chain of configured names.
    // Nodes are this framework's, and none derives from CSysObject: its type
    // is compared, not searched for.
    const CSysObject* start =
        typeid(*startNode) == typeid(CSysObject) ? static_cast<const CSysObject*>(startNode) : nullptr;
    const size_t length = std::strlen(name);
    const uint64_t key = NameKey(name, length);
    CNodeConfig::Lookup* remembered = nullptr;
    if (start != nullptr) {
        for (CNodeConfig::Lookup& lookup : start->SharedConfig().lookups) {
            // The comparison reads length bytes of the remembered name, so it relies on NameKey
            // giving equal keys only to names of equal length.
            if (lookup.key == key && std::memcmp(lookup.name.data(), name, length) == 0) {
                remembered = &lookup;
                break;
            }
        }
    }
    // An entry of another generation may point to an element foundConfigs has already cleared, so
    // its pointer is not used, only its place is filled again.
    CFoundConfig* found =
        remembered != nullptr && remembered->generation == indexedGeneration ? remembered->found : nullptr;
    if (found == nullptr) {
        found = CachedConfig(name, startNode, config.scratch);
        if (found == nullptr) return false;
        // A result that is not kept lies in the caller's scratch and ends with it, so it must not
        // be remembered.
        if (start != nullptr && found->kept) {
            if (remembered != nullptr)
                *remembered = {name, key, found, indexedGeneration};
            else
                start->SharedConfig().lookups.push_back({name, key, found, indexedGeneration});
        }
    }
    config.found = found;
    // A shared object hangs below the root, as it does not belong to whoever asked for it first.
    config.node = NewNode(found->node, found->shared ? rootNode : startNode);
    return true;
}

CFoundConfig* CFactory::CachedConfig(const char* name, ISysObject* startNode, CFoundConfig& scratch)
{
    // The parents' configured names, nearest first, and the name: all the
    // lookup depends on while the configuration stays.
    // The factory's own buffer, under its lock: no text is allocated per
    // lookup once it has grown.
    std::string& key = configKey;
    // For a node "b" with parent "a" at the top and the name "x", the key is b, zero, a, zero, x.
    // The zeros keep "ab", "c" apart from "a", "bc".
    key.clear();
    for (IObject* node = startNode; node != nullptr; node = node->GetParent()) {
        key += TextOrEmpty(node->GetConfigName());
        key += '\0';
    }
    key += name;
    auto cached = foundConfigs.find(key);
    if (cached != foundConfigs.end()) return &cached->second;
    if (!WalkToObjectConfig(name, startNode, scratch)) return nullptr;
    // Node configurations remember this address, so foundConfigs must not move its elements when
    // others are added.
    return scratch.kept ? &foundConfigs.emplace(key, scratch).first->second : &scratch;
}

// Follows the chain of configured names down from the root element, then looks for name there and
// on each level further up, so the nearest definition wins. For the chain "a", "b" and the name
// "x" it tries a/b, then a, then the root element.
bool CFactory::WalkToObjectConfig(const char* name, ISysObject* startNode, CFoundConfig& found)
{
    // The factory's cursor is back on the root element whatever happens.
    struct CursorReset
    {
        CFactory* factory;
        ~CursorReset() { factory->ResetCursor(); }
    } reset{this};
    ResetCursor();
    walked = false;

    std::vector<std::string> chain;
    for (IObject* node = startNode; node != nullptr; node = node->GetParent())
        chain.push_back(TextOrEmpty(node->GetConfigName()));
    // The first name without an element ends the descent, and the search starts from the deepest
    // element reached. If "q" is missing in the chain "a", "q", "b", it starts in "a" and "b" is
    // not tried.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!FindNamedChild(it->c_str())) break;
    }
    bool isFound = FindNamedChild(name);
    while (!isFound && rootNode->EnterConfigChild(nullptr)) isFound = FindNamedChild(name);
    if (!isFound) {
        QOR_LOG(LOG_ASSERT, "не удалось найти объект %s", name);
        return false;
    }

    const TiXmlElement* element = rootNode->Cursor();
    found.shared = std::strcmp(rootNode->GetAttribute("shared", ""), "true") == 0;
    // An empty typeid names no class, like an absent one.
    const char* typeId = rootNode->GetAttribute("typeid", "");
    // A shared object may lack a typeid, since CreateObject can still find it in sharedObjects by
    // its name.
    if (!found.shared && *typeId == '\0') {
        QOR_LOG(LOG_ASSERT, "не задан тип объекта %s", name);
        return false;
    }
    found.node = std::make_shared<const CNodeConfig>(name, typeId, element->FirstChildElement("config"));
    // What placeholders gave may change with the variables: found anew.
    const auto fixed = [element](const char* attribute) {
        const char* raw = element->Attribute(attribute);
        return raw == nullptr || std::strchr(raw, '{') == nullptr;
    };
    // The path matters as well as the attributes: if a level had to be walked, a changed variable
    // could lead to another element next time. An object with typeid="{cls}" is therefore searched
    // for on each request.
    found.kept = !walked && fixed("shared") && fixed("typeid");
    return true;
}

// Looks below the cursor and moves it onto the child when found. Levels whose names are all plain
// are answered from configIndex; the others are compared one by one with their placeholders
// replaced.
bool CFactory::FindNamedChild(const char* name)
{
    const TiXmlElement* at = rootNode->Cursor();
    if (at != nullptr && walkedParents.count(at) == 0) {
        auto it = configIndex.find({at, name});
        // The cursor stays where it is, so that the caller can step up from this level.
        if (it == configIndex.end()) return false;
        rootNode->MoveCursorTo(it->second);
        return true;
    }
    walked = true;
    if (!rootNode->EnterConfigChild("object")) return false;
    do {
        if (std::strcmp(rootNode->GetAttribute("name", ""), name) == 0) return true;
    } while (rootNode->NextConfigSibling("object"));
    return false;
}

// Indexes the whole tree by parent and name. Of two children with the same name the first stays,
// as emplace does not replace, which matches the first hit of the walk in FindNamedChild.
void CFactory::IndexConfig(const TiXmlElement* element)
{
    if (element == nullptr) return;
    for (const TiXmlElement* child = element->FirstChildElement("object"); child != nullptr;
         child = child->NextSiblingElement("object")) {
        const char* raw = child->Attribute("name");
        const std::string name = raw != nullptr ? raw : "";
        // One child with a placeholder in its name sends the whole level to the walk, its plain
        // names included: the replaced name could equal one of them and come earlier.
        if (name.find('{') != std::string::npos)
            walkedParents.insert(element);
        else
            configIndex.emplace(std::make_pair(element, name), child);
        IndexConfig(child);
    }
}

void CFactory::ResetCursor()
{
    while (rootNode->EnterConfigChild(nullptr)) {
    }
}

SI<ISysObject> CFactory::NewNode(std::shared_ptr<const CNodeConfig> config, ISysObject* parent)
{
    // Ids only grow, which lets RegisterObject append in the usual case. Callers hold the factory
    // lock, which guards the counter.
    const unsigned long long id = ++lastId;
    SI<ISysObject> node;
    node.Attach(new CSysObject(std::move(config), parent, this, &id));
    return node;
}

// Makes an object from its class alone: the node has no name and no config element. Unlike
// CreateObject, it neither shares the object nor calls OnCreate.
Interface* CFactory::CreateObjectByClassId(const char* typeId, const char* interfaceId, Interface* parent)
{
    Hold guard(*this);
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Создание объекта по Guid у %s", TextOrEmpty(typeId));
    QOR_LOG_DBG("szClassid = %s interface = %s", TextOrEmpty(typeId), TextOrEmpty(interfaceId));
    SI<ISysObject> parentNode(parent);
    SI<ISysObject> node = NewNode(std::make_shared<const CNodeConfig>("", TextOrEmpty(typeId), nullptr),
                                  parentNode.Get() != nullptr ? parentNode.Get() : rootNode);
    Creator creator = FindCreator(TextOrEmpty(typeId));
    if (creator == nullptr) {
        QOR_LOG_ERR("Тип %s неизвестен", TextOrEmpty(typeId));
        return nullptr;
    }
    Held created(creator(node.Get()));
    return created != nullptr ? created->QueryInterface(interfaceId) : nullptr;
}

// A source with a configured name goes through CreateObject again, so a shared one yields the same
// object and not a second one. A source without a name is made by its class id.
Interface* CFactory::CreateSimilarObject(IObject* source, const char* /*interfaceId*/)
{
    Hold guard(*this);
    if (source == nullptr) return nullptr;
    // The source's own texts: the caller holds it while its similar one is made.
    const char* configName = TextOrEmpty(source->GetConfigName());
    IObject* parent = source->GetParent();
    if (*configName != '\0') return CreateObject(configName, Interface::IID, parent);
    return CreateObjectByClassId(TextOrEmpty(source->GetClassId()), Interface::IID, parent);
}

// Gives the first entry whose id is not below id, possibly the end, so callers compare the id
// themselves. The list must stay sorted by id.
CFactory::ObjectList::iterator CFactory::ObjectEntry(long long id)
{
    return std::lower_bound(objects.begin(), objects.end(), id,
                            [](const ObjectList::value_type& entry, long long key) { return entry.first < key; });
}

int CFactory::RegisterObject(IObject* object)
{
    Hold guard(*this);
    if (object == nullptr) return 0;
    const long long id = *object->GetId();
    // An id above the last one is appended without a search. With 5 and 8 present, 9 goes to the
    // end, while 7 is searched for and put between them.
    if (objects.empty() || objects.back().first < id) {
        objects.emplace_back(id, object);
        return 0;
    }
    auto it = ObjectEntry(id);
    if (it == objects.end() || it->first != id) {
        objects.emplace(it, id, object);
    } else if (it->second == nullptr) {
        // The id's emptied entry is used again. An entry that still has an object keeps it, and
        // the second registration has no effect.
        it->second = object;
        --goneObjects;
    }
    return 0;
}

// Empties the entry but leaves it in place, so that removal from the middle does not shift the
// list each time. goneObjects must equal the number of emptied entries.
int CFactory::UnregisterObject(IObject* object)
{
    Hold guard(*this);
    if (object == nullptr) return 0;
    const long long id = *object->GetId();
    // The newest object often goes first: its entry is the last one.
    auto it = !objects.empty() && objects.back().first == id ? objects.end() - 1 : ObjectEntry(id);
    if (it == objects.end() || it->first != id || it->second == nullptr) return 0;
    it->second = nullptr;
    ++goneObjects;
    // Emptied entries at the end go at once. With 1, 2, 3 and 2 already empty, removing 3 leaves
    // only 1.
    while (!objects.empty() && objects.back().second == nullptr) {
        objects.pop_back();
        --goneObjects;
    }
    // Compacts once more than half are empty. With ids 1 to 5, removing 2 and 3 gives 4 against 5
    // and nothing happens; removing 4 gives 6 against 5, and 1 and 5 remain.
    if (goneObjects * 2 > objects.size()) {
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [](const ObjectList::value_type& entry) { return entry.second == nullptr; }),
                      objects.end());
        goneObjects = 0;
    }
    return 0;
}

IObject* CFactory::FindObjectById(const long long* id)
{
    Hold guard(*this);
    if (id == nullptr) return nullptr;
    auto it = ObjectEntry(*id);
    // An unregistered object gives NULL from its emptied entry. No reference is added for the
    // caller.
    return it != objects.end() && it->first == *id ? it->second : nullptr;
}

std::string CFactory::ObjectPath(IObject* object)
{
    // The names from the object up, joined from the root down in one text:
    // every object's logger is named by its path.
    std::vector<std::string_view> names;
    size_t length = 0;
    // The views refer to the nodes' own texts, so no name may change before the path is joined.
    // "x" below "app" gives "/app/x" with a length of 6, and a NULL object gives an empty path.
    for (IObject* node = object; node != nullptr; node = node->GetParent()) {
        names.emplace_back(TextOrEmpty(node->GetObjectName()));
        length += 1 + names.back().size();
    }
    std::string path;
    path.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += '/';
        path += *it;
    }
    return path;
}

int CFactory::GetObjectPath(IObject* object, char* buffer, unsigned size)
{
    Hold guard(*this);
    const std::string path = ObjectPath(object);
    // size counts the terminating zero: "/app/x" needs 7. If it does not fit, the buffer is left
    // untouched.
    if (buffer == nullptr || size < path.size() + 1) return -1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

int CFactory::RegisterObjectPath(IObject* object)
{
    Hold guard(*this);
    // The first object registered under a path keeps it; a second one gets -1.
    return paths.emplace(ObjectPath(object), object).second ? 0 : -1;
}

// The path is worked out anew, so the object's name and parents must still be what they were at
// registration, or its entry is not found.
int CFactory::UnregisterObjectPath(IObject* object)
{
    Hold guard(*this);
    paths.erase(ObjectPath(object));
    return 0;
}

IObject* CFactory::FindObjectByPath(const char* path)
{
    Hold guard(*this);
    auto it = paths.find(TextOrEmpty(path));
    return it != paths.end() ? it->second : nullptr;
}

int CFactory::RegisterThread(ThreadId thread)
{
    // The thread table has a lock of its own, so registering a thread does not wait for an object
    // being created under the factory lock.
    CScopedLock guard(&threadLock);
    return threads.emplace(thread, CThreadInfo()).second ? 0 : -1;
}

int CFactory::UnregisterThread(ThreadId thread)
{
    CScopedLock guard(&threadLock);
    return threads.erase(thread) != 0 ? 0 : -1;
}

// Returns with threadLock held even when the thread is unknown and the result is NULL, so each
// call needs its UnlockThreadInfo. The entry may be used only until then, as UnregisterThread can
// erase it afterwards.
IThread* CFactory::LockThreadInfo()
{
    threadLock.Lock();
    auto it = threads.find(pthread_self());
    return it != threads.end() ? &it->second : nullptr;
}

void CFactory::UnlockThreadInfo()
{
    threadLock.Unlock();
}

}  // namespace ulmarsh
