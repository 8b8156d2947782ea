// A factory for the value-object tests: the class registry with the framework's
// built-in classes, creation by class identifier, cloning and the object XML
// form ("class_id", "version", "ObjectData") over the real XML document
// object, as the framework's factory does them.
#pragma once

#include <map>
#include <string>

#include "factory_interface.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"
#include "xml_interface.h"

namespace values_test {

class CTestNode;

class CTestFactory : public ulmarsh::IFactory {
public:
    // Registers the log writer, the XML document object and the value objects.
    CTestFactory();
    ~CTestFactory() override;

    ulmarsh::Interface* QueryInterface(const char* id) override;
    // The test owns the factory: the count is kept but never deletes.
    int Release() override { return --m_refCount; }
    int AddRef() override { return ++m_refCount; }

    int Init() override { return 0; }
    int Shutdown() override { return 0; }
    int RegisterClass(const char* typeId, ulmarsh::Creator creator) override;
    int UnregisterClass(const char* typeId) override;
    // Only "XmlView", the XML document object, is configured.
    ulmarsh::Interface* CreateObject(const char* name, const char* interfaceId, ulmarsh::Interface* parent) override;
    ulmarsh::IXml* SaveObjectToXml(const char* elementName, ulmarsh::ISerializible2Xml* object, int flags) override;
    ulmarsh::ISerializible2Xml* RestoreObjectFromXml(ulmarsh::IXml* xml, ulmarsh::Interface* parent) override;
    ulmarsh::Creator OverrideClass(const char* typeId, ulmarsh::Creator creator) override;
    // The objects here have no configured name: a new object of the class.
    ulmarsh::Interface* CreateSimilarObject(ulmarsh::IObject* source, const char* interfaceId) override;

    // A new object of typeId under parent (NULL: none) as interfaceId, with
    // one reference, or NULL. OnCreate is not run.
    ulmarsh::Interface* CreateByClassId(const char* typeId, const char* interfaceId, ulmarsh::Interface* parent);
    // A new node of this factory; one reference for the caller.
    CTestNode* NewNode(const char* classId);

    template <class I>
    ulmarsh::SI<I> Create(const char* typeId) {
        ulmarsh::SI<I> result;
        result.Attach(static_cast<I*>(CreateByClassId(typeId, I::IID, nullptr)));
        return result;
    }

    // A document holding text, or empty when it does not parse.
    ulmarsh::SI<ulmarsh::IXml> Parse(const std::string& text);

private:
    int m_refCount;
    std::map<std::string, ulmarsh::Creator> m_classes;
};

}  // namespace values_test
