// CFormElement: one element of an object's XML form, as plain data.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TiXmlElement;

// What the kit's XML document object would hold for the element: its name,
// its attributes in the order they were first set, its child elements. An
// object's form is written into these (ulmarsh::CFormWriter) where no
// document object is needed: a stored row's text and a script's fields are
// made straight from them.
struct CFormElement
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<CFormElement> children;

    // As the document object sets one: an attribute already there keeps its
    // place and takes the new value.
    void SetAttribute(const char* attribute, std::string_view value);
    // NULL when missing.
    const std::string* Attribute(const char* attribute) const;
    // The first child element of that name, NULL when none.
    const CFormElement* FirstChild(const char* child) const;
};

// The elements and attributes of element (other nodes are skipped) into out.
void ReadTinyXml(const TiXmlElement& element, CFormElement& out);
// Appends element in stream form, byte for byte as TinyXML prints the same
// element.
void AppendStreamForm(const CFormElement& element, std::string& out);
// The text of a document holding root, exactly as the kit's XML document
// object prints a whole document of its own (GetXmlText(0)).
std::string PrintDocument(const CFormElement& root);
