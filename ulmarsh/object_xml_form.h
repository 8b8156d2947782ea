// Reading an object's saved form (saved_form.h writes it). The factory
// reads every saved object through this function.
#pragma once

#include <log4cplus/logger.h>

#include <functional>

#include "saved_form.h"
#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace ulmarsh {

// Rebuilds the object whose saved form is at xml's cursor: create(classId)
// gives a new object of that class as its "ulmarsh::ISerializible2Xml" with
// one reference, or NULL. The object with one reference for the caller, or
// NULL (logged at ERR) when xml is NULL, the version is not 1, the class is
// unknown, "ObjectData" is missing or the object's reader fails. The cursor
// ends on the form's element, also after a failure.
ISerializible2Xml* RestoreObjectForm(const log4cplus::Logger& logger, IXml* xml,
                                     const std::function<ISerializible2Xml*(const char* classId)>& create);

}  // namespace ulmarsh
