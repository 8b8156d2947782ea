/*
 * Fills, searches and prints a tree of elements held by value. Attributes come in through
 * SetAttribute or, for a whole tree, through ReadTinyXml, which copies a TinyXML element
 * recursively. AppendStreamForm walks the tree depth first, appending to one shared string, and
 * PrintDocument puts the XML declaration before that text.
 */
#include "form_element.h"

#include "xml_text.h"

#include <tinyxml.h>

void CFormElement::SetAttribute(const char* attribute, std::string_view value)
{
    // Measured once: the writers set a dozen attributes an element.
    const std::string_view name(attribute);
    // A linear scan over a vector rather than a map, since the vector's order is the order the
    // attributes are printed in.
    for (auto& entry : attributes) {
        if (entry.first == name) {
            entry.second.assign(value);
            return;
        }
    }
    // Room for what an element of the kit's forms holds, grown once.
    if (attributes.empty()) attributes.reserve(8);
    attributes.emplace_back(name, value);
}

const std::string* CFormElement::Attribute(const char* attribute) const
{
    for (const auto& entry : attributes) {
        if (entry.first == attribute) return &entry.second;
    }
    // A found pointer leads into the vector, so it must not be kept across a SetAttribute that
    // adds an attribute: growth moves the strings.
    return nullptr;
}

const CFormElement* CFormElement::FirstChild(const char* child) const
{
    for (const CFormElement& element : children) {
        if (element.name == child) return &element;
    }
    return nullptr;
}

void ReadTinyXml(const TiXmlElement& element, CFormElement& out)
{
    // Whatever out held before is replaced, so an element can be reused.
    out.name = element.Value();
    out.attributes.clear();
    out.children.clear();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        out.attributes.emplace_back(attribute->Name(), attribute->Value());
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // The child is made in place and then filled, which avoids copying a finished subtree. The
        // reference from back() is used up before the next emplace_back can move the children.
        out.children.emplace_back();
        ReadTinyXml(*child, out.children.back());
    }
}

void AppendStreamForm(const CFormElement& element, std::string& out)
{
    xml_text::AppendStartTag(element.name, out);
    for (const auto& attribute : element.attributes) xml_text::AppendAttribute(attribute.first, attribute.second, out);
    // An element without children closes itself here and gets no end tag.
    if (element.children.empty()) {
        out += " />";
        return;
    }
    out += '>';
    for (const CFormElement& child : element.children) AppendStreamForm(child, out);
    xml_text::AppendEndTag(element.name, out);
}

std::string PrintDocument(const CFormElement& root)
{
    // The declaration as TinyXML prints the document object's own.
    static const std::string declaration = [] {
        // Runs on the first call only; later calls copy the finished text.
        std::string text;
        TiXmlDeclaration("1.0", "UTF-8", "yes").Print(nullptr, 0, &text);
        return text;
    }();
    std::string text;
    // Objects' forms run to a kilobyte or two: most take one allocation.
    text.reserve(2048);
    text = declaration;
    AppendStreamForm(root, text);
    return text;
}
