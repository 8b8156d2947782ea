// A factory for tests: classes registered under a type identifier and a
// configured name, creation, similar objects, and the object XML form with
// its "class_id", "version" and "ObjectData" envelope.
#pragma once

#include <map>
#include <string>

#include "factory_interface.h"
#include "object_interface.h"
#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace props_test {

// Lives on the test's stack; not reference counted.
class CFakeFactory : public ulmarsh::IFactory {
public:
    // Makes class creator known under typeId and, when configName is not
    // NULL, under that configured name.
    void Add(const char* typeId, const char* configName, ulmarsh::Creator creator);

    // Interface
    ulmarsh::Interface* QueryInterface(const char* id) override;
    int Release() override { return 1; }
    int AddRef() override { return 1; }

    // IFactory
    int Init() override { return 0; }
    int Shutdown() override { return 0; }
    int RegisterClass(const char* typeId, ulmarsh::Creator creator) override;
    int UnregisterClass(const char* typeId) override;
    // By configured name, with OnCreate; NULL when unknown or OnCreate fails.
    ulmarsh::Interface* CreateObject(const char* name, const char* interfaceId, ulmarsh::Interface* parent) override;
    ulmarsh::IXml* SaveObjectToXml(const char* elementName, ulmarsh::ISerializible2Xml* object, int flags) override;
    // Leaves the cursor on the form's element, also when it fails.
    ulmarsh::ISerializible2Xml* RestoreObjectFromXml(ulmarsh::IXml* xml, ulmarsh::Interface* parent) override;
    ulmarsh::Creator OverrideClass(const char* typeId, ulmarsh::Creator creator) override;
    ulmarsh::Interface* CreateSimilarObject(ulmarsh::IObject* source, const char* interfaceId) override;

    // Whether CreateSimilarObject gives nothing, as a factory that fails.
    bool failSimilar = false;
    // SaveObjectToXml gives nothing for an element of this name, as for an
    // object whose writer fails.
    std::string failSaveOf;

private:
    // The new object's interfaceId part with one reference, or NULL.
    ulmarsh::Interface* Create(const std::string& typeId, const char* configName, const char* interfaceId,
                               ulmarsh::Interface* parent, bool runOnCreate);

    std::map<std::string, ulmarsh::Creator> m_classes;
    std::map<std::string, std::string> m_names;  // configured name -> type identifier
};

// The document object as the framework's factory makes it.
ulmarsh::IXml* NewXml();

}  // namespace props_test
