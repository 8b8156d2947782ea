/*
 * Acts as a node of the object tree, keeping environment variables, attributes and registered
 * interface parts in maps. Queries go to the registered parts first, variable lookups can climb to
 * the parent, and object creation is passed to the factory. The configuration position is a mere
 * depth counter, with no tree of elements behind it. The last Release deletes the node.
 */
#include "FakeSysObject.h"

#include <cstdlib>
#include <cstring>

#include "factory_interface.h"

namespace test_support {

using namespace ulmarsh;

CFakeSysObject::CFakeSysObject(const char* name, ISysObject* parent, IFactory* factory, long long id)
    : m_configName(name ? name : ""),
      m_name(m_configName),
      m_parent(parent),
      m_factory(factory),
      m_id(id),
      m_refCount(1),
      m_configDepth(0)
{
}

Interface* CFakeSysObject::QueryInterface(const char* id)
{
    auto it = m_parts.find(id);
    if (it != m_parts.end()) return it->second->GetInterface();
    if (std::strcmp(id, ISysObject::IID) == 0) {
        AddRef();
        return this;
    }
    return nullptr;
}

int CFakeSysObject::AddRef()
{
    return ++m_refCount;
}

int CFakeSysObject::Release()
{
    const int count = --m_refCount;
    if (count == 0) delete this;
    return count;
}

void CFakeSysObject::SetEnvVar(const char* name, const char* value)
{
    // Null removes the variable, while an empty string stays set and hides both the parent's value
    // and the default.
    if (value == nullptr)
        m_envVars.erase(name);
    else
        m_envVars[name] = value;
}

const char* CFakeSysObject::GetEnvVar(const char* name, const char* defaultValue, int scope)
{
    ++m_envVarReads;
    if (scope & 1) {
        auto it = m_envVars.find(name);
        // The pointer leads into the map, so it holds until this variable is set again or removed.
        if (it != m_envVars.end()) return it->second.c_str();
    }
    // The parent is asked with both bits set, so scope 2 skips this node's own variables but not
    // the parent's.
    if ((scope & 2) && m_parent.Get() != nullptr) return m_parent->GetEnvVar(name, defaultValue, 3);
    return defaultValue;
}

int CFakeSysObject::GetEnvVarCount(int scope)
{
    ++m_envVarReads;
    int count = (scope & 1) ? static_cast<int>(m_envVars.size()) : 0;
    if ((scope & 2) && m_parent.Get() != nullptr) count += m_parent->GetEnvVarCount(scope);
    return count;
}

const char* CFakeSysObject::GetEnvVarName(int index, int scope)
{
    ++m_envVarReads;
    if (scope & 1) {
        if (index < static_cast<int>(m_envVars.size())) {
            auto it = m_envVars.begin();
            std::advance(it, index);
            return it->first.c_str();
        }
        // What is left of the index counts on in the parent: with 2 variables here, index 3
        // becomes its index 1.
        index -= static_cast<int>(m_envVars.size());
    }
    if ((scope & 2) && m_parent.Get() != nullptr) return m_parent->GetEnvVarName(index, scope);
    return "";
}

Interface* CFakeSysObject::CreateObject(const char* name, const char* interfaceId, IObject* parent)
{
    return m_factory ? m_factory->CreateObject(name, interfaceId, parent) : nullptr;
}

const char* CFakeSysObject::GetAttribute(const char* name, const char* defaultValue)
{
    auto it = m_attributes.find(name);
    return it != m_attributes.end() ? it->second.c_str() : defaultValue;
}

int CFakeSysObject::GetIntAttribute(const char* name, int defaultValue)
{
    auto it = m_attributes.find(name);
    // A value that is there but not a number gives 0, not the default.
    return it != m_attributes.end() ? std::atoi(it->second.c_str()) : defaultValue;
}

long long CFakeSysObject::GetInt64Attribute(const char* name, long long defaultValue)
{
    auto it = m_attributes.find(name);
    return it != m_attributes.end() ? std::atoll(it->second.c_str()) : defaultValue;
}

double CFakeSysObject::GetDoubleAttribute(const char* name, double defaultValue)
{
    auto it = m_attributes.find(name);
    return it != m_attributes.end() ? std::atof(it->second.c_str()) : defaultValue;
}

bool CFakeSysObject::EnterConfigChild(const char* tag)
{
    if (tag != nullptr) {
        ++m_configDepth;
        return true;
    }
    if (m_configDepth == 0) return false;
    --m_configDepth;
    return true;
}

bool CFakeSysObject::NextConfigSibling(const char* tag)
{
    // After EnterConfigChild("item") from the top the depth is 1; asking for the next "item" takes
    // it back to 0 and returns false, so a loop over siblings runs once.
    if (m_configDepth == 0) return tag == nullptr;
    --m_configDepth;
    return tag == nullptr;
}

void CFakeSysObject::RegisterInterface(IInterfaceImpl* part)
{
    // A second part of the same name replaces the first here, while the registration log keeps
    // both entries.
    m_parts[part->GetInterfaceName()] = part;
    m_registrations.push_back(std::string("+") + part->GetInterfaceName());
}

void CFakeSysObject::UnregisterInterface(IInterfaceImpl* part)
{
    m_parts.erase(part->GetInterfaceName());
    m_registrations.push_back(std::string("-") + part->GetInterfaceName());
}

IInterfaceImpl* CFakeSysObject::FindPart(const std::string& id) const
{
    auto it = m_parts.find(id);
    return it != m_parts.end() ? it->second : nullptr;
}

}  // namespace test_support
