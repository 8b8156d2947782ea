// IXmlTree: the elements behind an XML document object, for a reader that
// would otherwise print the document and parse the text again. The kit's
// modules share the process's one TinyXML library.
#pragma once

#include "interface.h"

class TiXmlElement;

namespace ulmarsh {

class IXmlTree : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IXmlTree";

    // The document's root element, read-only; valid while the document lives
    // and is not changed.
    virtual const TiXmlElement* GetRootElement() = 0;
    ~IXmlTree() override {}
};

}  // namespace ulmarsh
