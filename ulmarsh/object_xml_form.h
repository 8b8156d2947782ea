// The saved form of an object: the root element named by the caller, with
// "class_id" and "version" and the object's own form inside "ObjectData"
// (the envelope; flags bit 2 leaves it out). The factory writes and reads
// every saved object through these two functions.
#pragma once

#include <log4cplus/logger.h>

#include <functional>

#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace ulmarsh {

// Writes object's saved form into xml, a new empty document, under
// elementName (NULL: ""). false when object is NULL or its writer fails;
// the failure is logged at ERR on logger.
bool SaveObjectForm(const log4cplus::Logger& logger, IXml* xml, const char* elementName, ISerializible2Xml* object,
                    int flags);

// Rebuilds the object whose saved form is at xml's cursor: create(classId)
// gives a new object of that class as its "ulmarsh::ISerializible2Xml" with
// one reference, or NULL. The object with one reference for the caller, or
// NULL (logged at ERR) when xml is NULL, the version is not 1, the class is
// unknown, "ObjectData" is missing or the object's reader fails. The cursor
// ends on the form's element, also after a failure.
ISerializible2Xml* RestoreObjectForm(const log4cplus::Logger& logger, IXml* xml,
                                     const std::function<ISerializible2Xml*(const char* classId)>& create);

}  // namespace ulmarsh
