/*
 * Creates objects from registered creator functions and moves them to and from the XML form. A
 * configured name leads to a type identifier, and that to a creator, which Create calls with a
 * fresh node pointing back to this factory. Saving and restoring walk the document's cursor into
 * "ObjectData" and back, so the order of cursor calls matters. Returned objects carry a reference
 * for the caller, while local smart pointers drop theirs on return.
 */
#include "fake_factory.h"

#include <cstring>

#include "support/fake_sys_object.h"
#include "smart_interface.h"
#include "wrapper.h"
#include "xml.h"

namespace props_test {

using ulmarsh::Interface;
using ulmarsh::IObject;
using ulmarsh::ISerializible2Xml;
using ulmarsh::IXml;
using ulmarsh::SI;

// Replaces an earlier creator for the same identifier, where RegisterClass refuses with -1.
void CFakeFactory::Add(const char* typeId, const char* configName, ulmarsh::Creator creator) {
    m_classes[typeId] = creator;
    if (configName != nullptr) m_names[configName] = typeId;
}

Interface* CFakeFactory::QueryInterface(const char* id) {
    if (std::strcmp(id, IFactory::IID) == 0 || std::strcmp(id, Interface::IID) == 0) return this;
    return nullptr;
}

int CFakeFactory::RegisterClass(const char* typeId, ulmarsh::Creator creator) {
    if (m_classes.count(typeId) != 0) return -1;
    m_classes[typeId] = creator;
    return 0;
}

// Configured names stay behind; creating by such a name then gives NULL because the class lookup
// fails.
int CFakeFactory::UnregisterClass(const char* typeId) {
    return m_classes.erase(typeId) != 0 ? 0 : -1;
}

ulmarsh::Creator CFakeFactory::OverrideClass(const char* typeId, ulmarsh::Creator creator) {
    auto found = m_classes.find(typeId);
    if (found == m_classes.end()) return nullptr;
    ulmarsh::Creator old = found->second;
    found->second = creator;
    return old;
}

Interface* CFakeFactory::Create(const std::string& typeId, const char* configName, const char* interfaceId,
                                Interface* parent, bool runOnCreate) {
    auto found = m_classes.find(typeId);
    if (found == m_classes.end()) return nullptr;
    // The node starts with one reference, ours, dropped once the object holds its own.
    SI<ulmarsh::ISysObject> parentNode(parent);
    test_support::CFakeSysObject* node = new test_support::CFakeSysObject(configName, parentNode, this, 0);
    node->SetClassId(typeId);
    SI<Interface> object;
    try {
        object.Attach(found->second(node));
    } catch (...) {
        // If the creator throws, our node reference must still be dropped before the exception
        // goes on.
        node->Release();
        throw;
    }
    node->Release();
    if (runOnCreate && SI<IObject>(object)->OnCreate() < 0) return nullptr;
    return object.Get() != nullptr ? object->QueryInterface(interfaceId) : nullptr;
}

Interface* CFakeFactory::CreateObject(const char* name, const char* interfaceId, Interface* parent) {
    // A null name is looked up as "", since a std::string cannot be built from null.
    auto found = m_names.find(name != nullptr ? name : "");
    if (found == m_names.end()) return nullptr;
    return Create(found->second, name, interfaceId, parent, true);
}

Interface* CFakeFactory::CreateSimilarObject(IObject* source, const char* /*interfaceId*/) {
    if (failSimilar) return nullptr;
    const char* name = source->GetConfigName();
    // A named source is recreated through its name, which runs OnCreate; a nameless one is made
    // from its class identifier without it.
    if (name != nullptr && *name != '\0') return CreateObject(name, Interface::IID, source->GetParent());
    return Create(source->GetClassId(), "", Interface::IID, source->GetParent(), false);
}

IXml* CFakeFactory::SaveObjectToXml(const char* elementName, ISerializible2Xml* object, int flags) {
    if (elementName != nullptr && failSaveOf == elementName) return nullptr;
    SI<IXml> xml;
    xml.Attach(NewXml());
    xml->SetRootName(elementName);
    // Bit 2 turns the envelope off: flags 0 or 1 write it, while 2 or 3 let the object write
    // straight on the root.
    const bool envelope = (flags & 2) == 0;
    if (envelope) {
        xml->SetString("class_id", object->GetClassId());
        xml->SetInt("version", 1);
        xml->AddChild("ObjectData");
    }
    if (object->SaveToXml(xml, flags) < 0) return nullptr;
    // Steps back from "ObjectData" to the root, which relies on SaveToXml leaving the cursor where
    // it found it.
    if (envelope && !xml->Parent()) return nullptr;
    IXml* result = xml.Get();
    result->AddRef();
    return result;
}

ISerializible2Xml* CFakeFactory::RestoreObjectFromXml(IXml* xml, Interface* parent) {
    // Starting at 0 means a version that GetInt leaves unset is refused before an object is made.
    int version = 0;
    xml->GetInt("version", &version);
    if (version != 1) return nullptr;
    const char* classId = xml->GetString("class_id");
    SI<ISerializible2Xml> object;
    object.Attach(static_cast<ISerializible2Xml*>(
        Create(classId != nullptr ? classId : "", "", ISerializible2Xml::IID, parent, false)));
    if (object.Get() == nullptr || !xml->FirstChild("ObjectData")) return nullptr;
    const int loaded = object->LoadFromXml(xml);
    // Runs before the result is checked, so a failed load also returns the cursor to the form's
    // element.
    xml->Parent();
    if (loaded < 0) return nullptr;
    ISerializible2Xml* result = object.Get();
    result->AddRef();
    return result;
}

// Builds the node by hand, with neither parent nor factory, so it needs no registered class.
IXml* NewXml() {
    auto* node = new test_support::CFakeSysObject("XmlView", nullptr, nullptr, 0);
    node->SetClassId("81759927-5688-43fa-AD04-F738724D8BC4");
    SI<Interface> object;
    object.Attach(ulmarsh::CreateObjectOf<ulmarsh::CXml>(node));
    node->Release();
    return static_cast<IXml*>(object->QueryInterface(IXml::IID));
}

}  // namespace props_test
