/*
 * Joins an object to its node: the object's parts register under their interface names, and
 * QueryInterface on the node hands out those parts before falling back to the node itself.
 * Lifetime is by reference count, starting at one.
 */
#include "test_node.h"

#include <cstring>

namespace values_test {

CTestNode::CTestNode(const char* classId, ulmarsh::ISysObject* parent, ulmarsh::IFactory* factory)
    : m_classId(classId != nullptr ? classId : ""), m_parent(parent), m_factory(factory), m_id(0), m_refCount(1) {}

ulmarsh::Interface* CTestNode::QueryInterface(const char* id) {
    const auto found = m_parts.find(id);
    if (found != m_parts.end()) return found->second->GetInterface();
    if (strcmp(id, ulmarsh::ISysObject::IID) == 0) {
        AddRef();
        return this;
    }
    return nullptr;
}

int CTestNode::Release() {
    const int count = --m_refCount;
    // The count is kept in a local because the member is gone once the node deletes itself.
    if (count == 0) delete this;
    return count;
}

int CTestNode::AddRef() { return ++m_refCount; }

// The text returned belongs to the node and holds until that attribute is set again or the node
// dies.
const char* CTestNode::GetAttribute(const char* name, const char* defaultValue) {
    const auto found = m_attributes.find(name);
    return found != m_attributes.end() ? found->second.c_str() : defaultValue;
}

// A part with a name already present takes the earlier one's place.
void CTestNode::RegisterInterface(ulmarsh::IInterfaceImpl* part) { m_parts[part->GetInterfaceName()] = part; }

void CTestNode::UnregisterInterface(ulmarsh::IInterfaceImpl* part) { m_parts.erase(part->GetInterfaceName()); }

}  // namespace values_test
