/*
 * Stores an XML element tree in plain strings and vectors and converts it to and from TinyXML.
 * Lookups are linear and compare exact names; attributes and children keep their order in both
 * directions. ReadTinyXml and MakeTinyXml recurse through the tree, and PrintDocument uses the
 * latter to build a temporary document that it streams into text.
 */
#include "script_element.h"

#include "common/xml_document.h"

#include <cstring>
#include <sstream>

void CScriptElement::SetAttribute(const char* attribute, std::string_view value)
{
    // Measured once: the writers set a dozen attributes an element.
    const std::string_view name(attribute);
    for (auto& entry : attributes) {
        if (entry.first == name) {
            entry.second.assign(value);
            return;
        }
    }
    // Room for what an element of the kit's forms holds, grown once.
    if (attributes.empty()) attributes.reserve(8);
    // A new name goes to the end: setting a, b and then a again leaves the order a, b.
    attributes.emplace_back(name, value);
}

// The result points into attributes, so adding another attribute can invalidate it.
const std::string* CScriptElement::Attribute(const char* attribute) const
{
    for (const auto& entry : attributes) {
        if (entry.first == attribute) return &entry.second;
    }
    return nullptr;
}

const CScriptElement* CScriptElement::FirstChild(const char* child) const
{
    for (const CScriptElement& element : children) {
        if (element.name == child) return &element;
    }
    return nullptr;
}

void ReadTinyXml(const TiXmlElement& element, CScriptElement& out)
{
    out.name = element.Value();
    // Both lists are cleared because out may have been used before, and the loops below only
    // append.
    out.attributes.clear();
    out.children.clear();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        out.attributes.emplace_back(attribute->Name(), attribute->Value());
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Filled in place: the recursion grows only the new child's own lists, so the reference
        // from back() stays valid.
        out.children.emplace_back();
        ReadTinyXml(*child, out.children.back());
    }
}

TiXmlElement* MakeTinyXml(const CScriptElement& element)
{
    auto* made = new TiXmlElement(element.name.c_str());
    for (const auto& attribute : element.attributes)
        made->SetAttribute(attribute.first.c_str(), attribute.second.c_str());
    // LinkEndChild takes ownership of the child, so deleting the top element frees the whole
    // subtree.
    for (const CScriptElement& child : element.children) made->LinkEndChild(MakeTinyXml(child));
    return made;
}

std::string PrintDocument(const CScriptElement& root)
{
    CXmlDocument document("XmlView");
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    document.LinkEndChild(MakeTinyXml(root));
    std::ostringstream text;
    text << document;
    return text.str();
}
