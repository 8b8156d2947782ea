// The saved form of an object: the root element named by the caller, with
// "class_id" and "version" and the object's own form inside "ObjectData"
// (the envelope; flags bit 2 leaves it out). The factory writes every saved
// object through this function, and the script binder its lighter form.
#pragma once

#include <log4cplus/logger.h>

#include "_log_client.h"
#include "boundary.h"
#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace ulmarsh {

// Writes object's saved form into xml, a new empty document, under
// elementName (NULL: ""). false when object is NULL or its writer fails;
// the failure is logged at ERR on logger (a logger, or an object with
// GetLogger, asked only for a line heard).
template <class Logger>
bool SaveObjectForm(const Logger& logger, IXml* xml, const char* elementName, ISerializible2Xml* object, int flags)
{
    auto GetLogger = [&logger]() { return BoundaryLogger(logger); };
    const auto text = [](const char* value) { return value != nullptr ? value : ""; };
    if (object == nullptr) {
        QOR_LOG_ERR("%s", "");
        return false;
    }
    const bool envelope = (flags & 2) == 0;
    xml->SetRootName(text(elementName));
    if (envelope) {
        xml->SetString("class_id", text(object->GetClassId()));
        xml->SetInt("version", 1);
        xml->AddChild("ObjectData");
    }
    if (object->SaveToXml(xml, flags) < 0 || (envelope && !xml->Parent())) {
        QOR_LOG_ERR("%s", "");
        return false;
    }
    return true;
}

}  // namespace ulmarsh
