#pragma once
// The configuration node behind every framework object: its names, parent,
// factory, identifier, a private copy of its configuration element with a
// cursor, its environment variables and the map of its interface parts.
#include "inline_list.h"
#include "smart_interface.h"
#include "sys_object_interface.h"

#include <tinyxml.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ulmarsh {

struct CFoundConfig;

// A name's length and its last four bytes: most interface identifiers share
// their namespace's prefix, and most configured names looked up from one
// place differ in length or ending. Names of equal keys are compared.
inline uint64_t NameKey(const char* name, size_t length)
{
    uint32_t tail = 0;
    if (length >= sizeof tail)
        std::memcpy(&tail, name + length - sizeof tail, sizeof tail);
    else
        std::memcpy(&tail, name, length);
    return uint64_t{length} << 32 | tail;
}

// What the nodes of one configured object share, and nobody changes once it
// is made: the configured name, the class identifier and a copy of the
// object's "config" element (none: the node has no configuration). Objects
// are made by the dozen per operation; their configuration is copied once,
// not once per object.
struct CNodeConfig
{
    CNodeConfig(const char* name, const char* classId, const TiXmlElement* element);
    CNodeConfig(const CNodeConfig&) = delete;
    CNodeConfig& operator=(const CNodeConfig&) = delete;

    const std::string name;
    const std::string classId;
    const std::unique_ptr<const TiXmlElement> element;

    // The factory's, under its lock: what it found for a name looked up from
    // a node of this configuration (all of them have the same chain of
    // configured names), while its configuration is the one of generation.
    struct Lookup
    {
        std::string name;
        uint64_t key;
        CFoundConfig* found;
        unsigned generation;
    };
    mutable std::vector<Lookup> lookups;
};

class CSysObject final : public ISysObject
{
public:
    // name becomes both the configured name and the object name; parent (may
    // be NULL) is held with a reference; factory is not (NULL for the root
    // node until SetFactory). Starts with one reference for the creator.
    CSysObject(const char* name, const char* classId, ISysObject* parent, IFactory* factory,
               const unsigned long long* id);
    // The same with a configuration shared with other nodes (never NULL),
    // its name the configured name, the cursor on its element.
    CSysObject(std::shared_ptr<const CNodeConfig> config, ISysObject* parent, IFactory* factory,
               const unsigned long long* id);
    CSysObject(const CSysObject&) = delete;
    CSysObject& operator=(const CSysObject&) = delete;

    void SetFactory(IFactory* factory) { this->factory = factory; }
    // The node's configuration becomes a deep copy of element (NULL: an empty
    // "config" element); the cursor is put on that copy.
    void SetConfigElement(const TiXmlElement* element);
    // The configuration's elements as the cursor walks them, for the
    // factory's index of its own configuration: the cursor's element, the
    // cursor put on an element of this configuration, and a count that
    // changes whenever the configuration is replaced.
    const TiXmlElement* Cursor() const { return cursor; }
    void MoveCursorTo(const TiXmlElement* element) { cursor = element; }
    unsigned ConfigGeneration() const { return configGeneration; }
    // The configuration this node shares with its like.
    const CNodeConfig& SharedConfig() const { return *config; }

    // Interface: a registered part's GetInterface, or the node itself for
    // "ulmarsh::ISysObject_V7" (one reference added); NULL otherwise.
    Interface* QueryInterface(const char* id) override;
    // The count after the change; the node deletes itself at 0. Safe from
    // any thread.
    int Release() override;
    int AddRef() override;

    // IObject
    IFactory* GetFactory() override { return factory; }
    IObject* GetParent() override { return parent.Get(); }
    const char* GetConfigName() override { return config->name.c_str(); }
    int OnCreate() override { return 0; }
    void OnDestroy() override {}
    // Sets the node's own variable; a NULL value removes it (parents are
    // never written).
    void SetEnvVar(const char* name, const char* value) override;
    // scope bit 1: the node's own variables; bit 2: the parents' (each asked
    // with scope 3). The nearest value, else defaultValue. The text belongs
    // to the node holding the variable.
    const char* GetEnvVar(const char* name, const char* defaultValue, int scope) override;
    // Variables per level (own first, then the parent's...): a name set on
    // several levels counts once per level.
    int GetEnvVarCount(int scope) override;
    // The name at index in GetEnvVarCount's order; "" past the end.
    const char* GetEnvVarName(int index, int scope) override;
    const long long* GetId() override { return reinterpret_cast<const long long*>(&id); }
    void SetObjectName(const char* name) override
    {
        objectName = name != nullptr ? name : "";
        renamed = true;
    }
    const char* GetObjectName() override { return renamed ? objectName.c_str() : config->name.c_str(); }
    const char* GetClassId() override { return config->classId.c_str(); }

    // ISysObject
    // The factory's CreateObject; NULL when the node has no factory.
    Interface* CreateObject(const char* name, const char* interfaceId, IObject* parent) override;
    // The attribute at the cursor with its "{name}" and "{name:default}"
    // placeholders filled from the variables (scope 3), or defaultValue as it
    // is when absent. The text belongs to the node and stays valid until the
    // next GetAttribute of the same name.
    const char* GetAttribute(const char* name, const char* defaultValue) override;
    // Typed reads: a value that is not exactly one number of the type is
    // logged at WAR through the root logger and gives defaultValue.
    int GetIntAttribute(const char* name, int defaultValue) override;
    long long GetInt64Attribute(const char* name, long long defaultValue) override;
    double GetDoubleAttribute(const char* name, double defaultValue) override;
    // tag: moves to the first child element named tag (false: none, cursor
    // unchanged); NULL: moves up one level (false at the top).
    bool EnterConfigChild(const char* tag) override;
    // tag: moves to the next sibling named tag, or up one level and false
    // when there is none (false at the top); NULL: moves up one level, true.
    bool NextConfigSibling(const char* tag) override;
    // target must be a CSysObject of this framework.
    void CopyConfigTo(ISysObject* target) override;
    void RegisterInterface(IInterfaceImpl* part) override;
    void UnregisterInterface(IInterfaceImpl* part) override;

private:
    ~CSysObject() override;

    template <class T>
    T GetTypedAttribute(const char* name, T defaultValue);
    bool AtTop() const { return cursor == config->element.get(); }
    void MoveUp();

    // The object name once it was set; until then it is the configured
    // name, which a node made per object need not copy.
    std::string objectName;
    bool renamed = false;
    SI<ISysObject> parent;
    // Objects are released from any thread.
    std::atomic<int> refCount;
    std::shared_ptr<const CNodeConfig> config;
    const TiXmlElement* cursor;
    unsigned configGeneration = 0;
    IFactory* factory;
    std::map<std::string, std::string, std::less<>> attributeCache;
    // The lines said of numbers that did not read, each said once: a
    // setting read at every operation would otherwise repeat its line
    // without end. Guarded as attributeCache is.
    std::set<std::string> notNumbersSaid;
    std::map<std::string, std::string> envVars;
    // The parts by interface identifier, the last registration of an
    // identifier winning. An object has a handful: a list searched in order
    // costs less than a tree of copied names, on every query. The names are
    // the parts' own constants, which outlive their registration; with a key
    // of their length and last bytes, which tells nearly all of them apart
    // without comparing the names (they share their namespace's prefix),
    // some thousands of queries an operation.
    struct Part
    {
        const char* name;
        uint64_t key;
        IInterfaceImpl* part;
    };
    // The parts of a request or response fit in the node itself: a node is
    // made for every object.
    CInlineList<Part, 16> parts;
    // One bit per key ever registered (KeyBit): a clear bit says no part has
    // the key, so a part's registration and a query for what the object
    // lacks compare no entry. Bits stay set when their parts go. The key's
    // tail and the low byte of its length are mixed by a multiplication, so
    // that identifiers one byte apart rarely share a bit.
    uint64_t keyBits = 0;
    static uint64_t KeyBit(uint64_t key)
    {
        const uint32_t mixed = static_cast<uint32_t>(key) ^ (static_cast<uint32_t>(key >> 32) << 24);
        return uint64_t{1} << ((mixed * 0x9E3779B1u) >> 26);
    }
    Part* FindPart(const char* interfaceId, uint64_t key);
    // Files entry, whose key's bit is set, in place of a part of its
    // identifier, else at the end.
    void FilePart(const Part& entry);
    unsigned long long id;
};

}  // namespace ulmarsh
