/*
 * Builds and wires up objects for the tests from a map of class identifiers to creator functions.
 * Creation by name, cloning and restoring from XML all end in CreateByClassId, which gives the new
 * object a CTestNode carrying the same class identifier. Saving and parsing start from a fresh XML
 * document made through CreateObject. Pointers returned by the creating, saving and restoring
 * methods carry one reference that the caller must release.
 */
#include "test_factory.h"

#include <cstring>

#include "builtin_creators.h"
#include "object_interface.h"
#include "test_node.h"
#include "wrapper.h"
#include "xml.h"

namespace values_test {

namespace {

const char* const kXmlTypeId = "81759927-5688-43fa-AD04-F738724D8BC4";

// The smart pointer takes over the new object's first reference and drops it on return, so the
// caller is left with the one QueryInterface added.
ulmarsh::Interface* CreateXml(ulmarsh::ISysObject* node) {
    ulmarsh::SI<ulmarsh::Interface> object;
    object.Attach(ulmarsh::CreateObjectOf<ulmarsh::CXml>(node));
    return object->QueryInterface(ulmarsh::IXml::IID);
}

}  // namespace

CTestFactory::CTestFactory() : m_refCount(1) {
#define BUILTIN_CREATOR(name, typeId, cls, iface) RegisterClass(typeId, ulmarsh::Create##name);
#include "builtin_creators.def"
#undef BUILTIN_CREATOR
    RegisterClass(kXmlTypeId, CreateXml);
}

CTestFactory::~CTestFactory() {}

ulmarsh::Interface* CTestFactory::QueryInterface(const char* id) {
    if (strcmp(id, ulmarsh::IFactory::IID) != 0 && strcmp(id, ulmarsh::Interface::IID) != 0) return nullptr;
    AddRef();
    return this;
}

// emplace never replaces an entry: a second registration of the same identifier returns -459 and
// the first creator stays. OverrideClass is the way to swap it.
int CTestFactory::RegisterClass(const char* typeId, ulmarsh::Creator creator) {
    return m_classes.emplace(typeId, creator).second ? 0 : -459;
}

int CTestFactory::UnregisterClass(const char* typeId) { return m_classes.erase(typeId) != 0 ? 0 : -458; }

ulmarsh::Interface* CTestFactory::CreateObject(const char* name, const char* interfaceId,
                                               ulmarsh::Interface* parent) {
    if (strcmp(name, "XmlView") != 0) return nullptr;
    return CreateByClassId(kXmlTypeId, interfaceId, parent);
}

// Replaces only a class that is already registered; an unknown identifier gives null and adds
// nothing. The returned creator lets a test put the old one back with a second call.
ulmarsh::Creator CTestFactory::OverrideClass(const char* typeId, ulmarsh::Creator creator) {
    const auto found = m_classes.find(typeId);
    if (found == m_classes.end()) return nullptr;
    ulmarsh::Creator previous = found->second;
    found->second = creator;
    return previous;
}

CTestNode* CTestFactory::NewNode(const char* classId) { return new CTestNode(classId, nullptr, this); }

ulmarsh::Interface* CTestFactory::CreateByClassId(const char* typeId, const char* interfaceId,
                                                  ulmarsh::Interface* parent) {
    const auto found = m_classes.find(typeId);
    if (found == m_classes.end()) return nullptr;
    // The parent arrives as a plain Interface, while the node needs its ISysObject side; with no
    // parent the node gets null.
    ulmarsh::SI<ulmarsh::ISysObject> parentNode(parent);
    // The node is given typeId as its class identifier, which is what lets CreateSimilarObject
    // find the class again from an object that answers with its node's identifier.
    CTestNode* node = new CTestNode(typeId, parentNode.Get(), this);
    ulmarsh::SI<ulmarsh::Interface> object;
    try {
        object.Attach(found->second(node));
    } catch (...) {
        // A creator that throws leaves nobody else to drop the reference made by new, so it is
        // released here before the exception goes on.
        node->Release();
        throw;
    }
    node->Release();  // the object holds its own
    // QueryInterface adds the caller's reference before the smart pointer drops its own. If the
    // interface is refused, that drop ends the object.
    return object.Get() != nullptr ? object->QueryInterface(interfaceId) : nullptr;
}

// The copy gets the source's class and parent but none of its values. The interface asked for is
// ignored: the result is the plain Interface, and the caller queries further.
ulmarsh::Interface* CTestFactory::CreateSimilarObject(ulmarsh::IObject* source, const char* /*interfaceId*/) {
    return CreateByClassId(source->GetClassId(), ulmarsh::Interface::IID, source->GetParent());
}

ulmarsh::IXml* CTestFactory::SaveObjectToXml(const char* elementName, ulmarsh::ISerializible2Xml* object,
                                             int flags) {
    ulmarsh::SI<ulmarsh::IXml> xml;
    xml.Attach(static_cast<ulmarsh::IXml*>(CreateObject("XmlView", ulmarsh::IXml::IID, nullptr)));
    if (xml.Get() == nullptr) return nullptr;
    xml->SetRootName(elementName);
    // Bit 2 of flags leaves out the wrapping: flags 0 or 1 write class_id, version and an
    // ObjectData child, while flags 2 or 3 let the object write straight into the root element.
    const bool envelope = (flags & 2) == 0;
    if (envelope) {
        xml->SetString("class_id", object->GetClassId());
        xml->SetInt("version", 1);
        xml->AddChild("ObjectData");
    }
    if (object->SaveToXml(xml, flags) < 0) return nullptr;
    // AddChild made ObjectData the current element, so the position is moved back to the root
    // before the document is handed out.
    if (envelope && !xml->Parent()) return nullptr;
    ulmarsh::IXml* result = xml.Get();
    // The local smart pointer releases its reference on return; this extra one keeps the document
    // alive for the caller.
    result->AddRef();
    return result;
}

ulmarsh::ISerializible2Xml* CTestFactory::RestoreObjectFromXml(ulmarsh::IXml* xml, ulmarsh::Interface* parent) {
    int version = 0;
    xml->GetInt("version", &version);
    // Only the version number that SaveObjectToXml writes is accepted, and it is checked before
    // any object is created.
    if (version != 1) return nullptr;
    const char* classId = xml->GetString("class_id");
    ulmarsh::SI<ulmarsh::ISerializible2Xml> object;
    object.Attach(static_cast<ulmarsh::ISerializible2Xml*>(
        CreateByClassId(classId != nullptr ? classId : "", ulmarsh::ISerializible2Xml::IID, parent)));
    if (object.Get() == nullptr || !xml->FirstChild("ObjectData")) return nullptr;
    // The object reads from ObjectData as the current element; Parent then returns the caller's
    // document to where it stood. On failure the smart pointer drops the half-loaded object.
    if (object->LoadFromXml(xml) < 0 || !xml->Parent()) return nullptr;
    ulmarsh::ISerializible2Xml* result = object.Get();
    result->AddRef();
    return result;
}

ulmarsh::SI<ulmarsh::IXml> CTestFactory::Parse(const std::string& text) {
    ulmarsh::SI<ulmarsh::IXml> xml;
    xml.Attach(static_cast<ulmarsh::IXml*>(CreateObject("XmlView", ulmarsh::IXml::IID, nullptr)));
    // Release empties the smart pointer, so a text that does not parse reaches the caller as an
    // empty result.
    if (xml->LoadFromString(text.c_str()) < 0) xml.Release();
    return xml;
}

}  // namespace values_test
