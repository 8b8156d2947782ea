/*
 * Looks up interfaces by identifier, first among the registered parts and then on the node itself,
 * and ends the node's life when its count returns to 0.
 */
#include "fake_node.h"

#include <cstring>

#include "factory_interface.h"

namespace props_test {

ulmarsh::Interface* CFakeNode::QueryInterface(const char* id) {
    auto part = m_parts.find(id);
    if (part != m_parts.end()) return part->second->GetInterface();
    if (std::strcmp(id, ulmarsh::ISysObject::IID) == 0) {
        AddRef();
        return this;
    }
    return nullptr;
}

int CFakeNode::Release() {
    // Kept in a local, since m_count is gone after delete this.
    const int count = --m_count;
    if (count == 0) delete this;
    return count;
}

ulmarsh::Interface* CFakeNode::CreateObject(const char* name, const char* interfaceId, ulmarsh::IObject* parent) {
    return m_factory != nullptr ? m_factory->CreateObject(name, interfaceId, parent) : nullptr;
}

}  // namespace props_test
