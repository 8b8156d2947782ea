// XML nested to a given depth, for the tests of the readers' depth bound.
#pragma once

#include <string>

namespace test_support {

// levels elements named name, each inside the one before, with inside in the
// innermost: "<a><a>inside</a></a>" for 2.
inline std::string NestedXml(int levels, const std::string& inside = "", const std::string& name = "a")
{
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<" + name + ">";
    text += inside;
    for (int i = 0; i < levels; ++i) text += "</" + name + ">";
    return text;
}

}  // namespace test_support
