#pragma once
// A document that brings an existing XML file up to date with a default one:
// everything the default has and the file lacks is added, nothing the file
// has is changed or removed. Used to update env_vars.xml.
#include <tinyxml.h>

namespace ulmarsh {

class CXmlMerge : public TiXmlDocument
{
public:
    // Starts with one declaration: version "1.0", the given encoding,
    // standalone "yes".
    explicit CXmlMerge(const char* encoding);

    // Appends a copy of existing's root element and merges default's root
    // element into it. Nodes outside the two root elements are not carried
    // over. A document without a root element contributes nothing.
    void Merge(const TiXmlDocument& existing, const TiXmlDocument& defaults);

private:
    // Adds to target every child element (by name, recursively) and every
    // attribute that source has and target lacks.
    static void MergeElement(TiXmlElement* target, const TiXmlElement* source);
};

}  // namespace ulmarsh
