// A copy of another document's cursor element, as an append takes it.
#pragma once

#include <string>

#include "common/xml_document.h"
#include "xml_interface.h"

namespace ulmarsh {

// other's cursor element, read back into parsed from its printed text as the
// document object reads it: reading it back changes some values (a
// character reference printed as it stands is read as its character), and
// the copy holds what that reading gives. Null when other is null or its
// text does not parse.
inline const TiXmlElement* ReadBackCursor(IXml* other, CXmlDocument* parsed)
{
    if (other == nullptr) return nullptr;
    // Copied out first: other may be the very document appended to, whose
    // text the append replaces.
    const std::string text = other->GetXmlText(2);
    // Byte for byte, whatever the encoding of the other document.
    parsed->Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return parsed->Error() ? nullptr : parsed->RootElement();
}

}  // namespace ulmarsh
