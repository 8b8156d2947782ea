// ISerializible2Xml: an object's data written to and read from XML.
#pragma once

#include "interface.h"
#include "xml_interface.h"

namespace ulmarsh {

class ISerializible2Xml : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::ISerializible2Xml";

    // Writes the object's data at the cursor element of node: 0 or more on
    // success, a negative code on failure. flags go unchanged to every part;
    // the value 2 leaves out the "class_id", "version" and "ObjectData"
    // envelope of child objects. The cursor ends where it started.
    virtual int SaveToXml(IXml* node, int flags) = 0;
    // Reads the object's data from the cursor element of node; results and
    // cursor as for SaveToXml.
    virtual int LoadFromXml(IXml* node) = 0;
    // The class's type-identifier GUID text, under which the factory knows
    // it (a constant of the class).
    virtual const char* GetClassId() = 0;
    ~ISerializible2Xml() override {}
};

}  // namespace ulmarsh
