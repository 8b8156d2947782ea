/*
 * Registers creators by type identifier, maps configured names to those types, and builds objects
 * on nodes of a tree. Creation by name looks up the type, makes a node, runs the creator, queries
 * the wanted interface and then runs OnCreate; creation by class needs no configured name and
 * leaves OnCreate out. The node's first reference is given back once the creator has run, so the
 * object has to keep the node alive itself.
 */
#include "FakeFactory.h"

#include <cstring>

#include "FakeSysObject.h"
#include "smart_interface.h"

namespace test_support {

using namespace ulmarsh;

CFakeFactory::CFakeFactory(bool withObjectMgr)
    : m_refCount(1), m_withObjectMgr(withObjectMgr), m_nextId(1), m_root(nullptr)
{
    m_root = new CFakeSysObject("Factory", nullptr, this, 0);
}

CFakeFactory::~CFakeFactory()
{
    m_root->Release();
}

Interface* CFakeFactory::QueryInterface(const char* id)
{
    Interface* part = nullptr;
    if (std::strcmp(id, IFactory::IID) == 0 || std::strcmp(id, Interface::IID) == 0)
        part = static_cast<IFactory*>(this);
    else if (m_withObjectMgr && std::strcmp(id, IObjectMgr::IID) == 0)
        part = static_cast<IObjectMgr*>(this);
    if (part != nullptr) AddRef();
    return part;
}

int CFakeFactory::AddRef()
{
    return ++m_refCount;
}

int CFakeFactory::Release()
{
    // The count is copied first, because after the delete the member no longer exists.
    const int count = --m_refCount;
    if (count == 0) delete this;
    return count;
}

int CFakeFactory::RegisterClass(const char* typeId, Creator creator)
{
    m_registerCalls.push_back(typeId);
    // Refused attempts stay in the call log too, since it is written before this check.
    if (m_failing.count(typeId) != 0 || m_classes.count(typeId) != 0) return -459;
    m_classes[typeId] = creator;
    return 0;
}

int CFakeFactory::UnregisterClass(const char* typeId)
{
    m_unregisterCalls.push_back(typeId);
    return m_classes.erase(typeId) != 0 ? 0 : -458;
}

Creator CFakeFactory::OverrideClass(const char* typeId, Creator creator)
{
    auto it = m_classes.find(typeId);
    if (it == m_classes.end()) return nullptr;
    Creator previous = it->second;
    it->second = creator;
    return previous;
}

CFakeSysObject* CFakeFactory::NewNode(const char* name, ISysObject* parent, bool withId)
{
    // A node without an identifier uses none up: asking with, without and with again gives 1, 0
    // and 2 on a new factory.
    return new CFakeSysObject(name, parent ? parent : m_root, this, withId ? m_nextId++ : 0);
}

void CFakeFactory::Add(const char* typeId, const char* configName, Creator creator)
{
    RegisterClass(typeId, creator);
    Configure(configName, typeId);
}

CFakeSysObject* CFakeFactory::NewClassNode(const char* classId, ISysObject* parent)
{
    CFakeSysObject* node = new CFakeSysObject("", parent, this, 0);
    node->SetClassId(classId);
    return node;
}

Interface* CFakeFactory::CreateByClassId(const char* typeId, const char* interfaceId, Interface* parent)
{
    auto cls = m_classes.find(typeId);
    if (cls == m_classes.end()) return nullptr;
    SI<ISysObject> parentNode(parent);
    CFakeSysObject* node = NewClassNode(typeId, parentNode.Get());
    SI<Interface> object;
    try {
        object.Attach(cls->second(node));
    } catch (...) {
        // A creator that throws leaves no object to look after the node, so the reference made
        // above is given back here.
        node->Release();
        throw;
    }
    node->Release();  // the object holds its own
    return object.Get() != nullptr ? object->QueryInterface(interfaceId) : nullptr;
}

Interface* CFakeFactory::CreateSimilarObject(IObject* source, const char* /*interfaceId*/)
{
    if (failSimilar) return nullptr;
    const char* name = source->GetConfigName();
    if (name != nullptr && *name != '\0') return CreateObject(name, Interface::IID, source->GetParent());
    return CreateByClassId(source->GetClassId(), Interface::IID, source->GetParent());
}

Interface* CFakeFactory::CreateObject(const char* name, const char* interfaceId, Interface* parent)
{
    // A null name is looked up as the empty one, because a string cannot be built from null.
    auto config = m_config.find(name != nullptr ? name : "");
    if (config == m_config.end()) return nullptr;
    auto cls = m_classes.find(config->second);
    if (cls == m_classes.end()) return nullptr;
    SI<ISysObject> parentNode(parent);
    CFakeSysObject* node = NewNode(name, parentNode.Get());
    node->SetClassId(config->second);
    Interface* created = nullptr;
    try {
        created = cls->second(node);
    } catch (...) {
        node->Release();
        throw;
    }
    node->Release();
    // Queried before created is released: the other way round the object's last reference could
    // go, and the object with it. When the query gives null, that release is what lets go of the
    // unwanted object.
    Interface* result = created->QueryInterface(interfaceId);
    created->Release();
    if (result == nullptr) return nullptr;
    SI<IObject> object(result);
    if (object->OnCreate() < 0) {
        result->Release();
        return nullptr;
    }
    return result;
}

int CFakeFactory::RegisterObject(IObject* object)
{
    m_objects.insert(object);
    return 0;
}

int CFakeFactory::UnregisterObject(IObject* object)
{
    m_objects.erase(object);
    return 0;
}

IObject* CFakeFactory::FindObjectById(const long long* id)
{
    for (IObject* object : m_objects)
        if (*object->GetId() == *id) return object;
    return nullptr;
}

int CFakeFactory::GetObjectPath(IObject* object, char* buffer, unsigned size)
{
    std::string path;
    // Built from the leaf up, each name going in front: Pump under Line under Plant gives /Pump,
    // then /Line/Pump, then /Plant/Line/Pump.
    for (IObject* node = object; node != nullptr; node = node->GetParent())
        path = std::string("/") + node->GetObjectName() + path;
    // The terminating null must fit as well: those 16 characters need a size of 17, and with less
    // the buffer is left untouched.
    if (path.size() + 1 > size) return -1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

}  // namespace test_support
