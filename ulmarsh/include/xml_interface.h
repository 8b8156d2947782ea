// IXml and its first version IXml_V1: an XML document with a cursor element
// (their operations: xml_operations.def).
#pragma once

#include <cstdint>

#include "interface.h"

namespace ulmarsh {

class IXml : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IXml_V2";

#define XML_OPERATION(result, name, parameters) virtual result name parameters = 0;
#include "xml_operations.def"
    ~IXml() override {}
};

// The same operations without SetLong, SetBool, GetLong and GetBool.
class IXml_V1 : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IXml";

#define XML_OPERATION_V1(result, name, parameters) virtual result name parameters = 0;
#include "xml_operations.def"
    ~IXml_V1() override {}
};

}  // namespace ulmarsh
