// The fake factory with the framework's built-in classes and the object XML
// form ("class_id", "version", "ObjectData") written and read by the
// framework's own code (object_xml_form.h) over the real XML document object.
#pragma once

#include <log4cplus/logger.h>

#include <string>

#include "FakeFactory.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"
#include "xml_interface.h"

namespace test_support {

// Lives on the test's stack: references are counted, Release never deletes.
class CXmlFakeFactory : public CFakeFactory
{
public:
    // Registers the built-in classes; "XmlView" is the document object.
    CXmlFakeFactory();
    ~CXmlFakeFactory() override {}

    int Release() override { return --m_refCount; }

    // NULL for an element named failSaveOf, or when the object's writer
    // fails (logged on the logger "Factory").
    ulmarsh::IXml* SaveObjectToXml(const char* elementName, ulmarsh::ISerializible2Xml* object, int flags) override;
    // The object the form names, loaded, with one reference; NULL when the
    // version is not 1, the class is unknown or loading fails. Leaves the
    // cursor on the form's element, also when it fails.
    ulmarsh::ISerializible2Xml* RestoreObjectFromXml(ulmarsh::IXml* xml, ulmarsh::Interface* parent) override;

    // A new object of typeId (see CreateByClassId), empty when unknown.
    template <class I>
    ulmarsh::SI<I> Create(const char* typeId)
    {
        ulmarsh::SI<I> result;
        result.Attach(static_cast<I*>(CreateByClassId(typeId, I::IID, nullptr)));
        return result;
    }
    // A new empty document, with one reference.
    ulmarsh::IXml* NewXml();
    // A document holding text, or empty when it does not parse.
    ulmarsh::SI<ulmarsh::IXml> Parse(const std::string& text);

    // SaveObjectToXml gives nothing for an element of this name, as for an
    // object whose writer fails.
    std::string failSaveOf;

private:
    static log4cplus::Logger Logger();
};

}  // namespace test_support
